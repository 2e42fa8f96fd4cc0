#pragma once

#include "persist/FileId.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::library::testing
{
// A private temporary root holding a home folder and a data folder; HOME and HALCYRA_DATA_DIR
// point into it for the test's length, so no test touches the real ~/.config.
class TempFolders : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path root, home, data;

    // A file of the given bytes at a path inside the root.
    std::string writeFile (const std::filesystem::path& path, const std::string& bytes) const;

private:
    std::string savedHome, savedData;
    bool hadHome = false, hadData = false;
};

// Pretends every volume is exFAT (whose empty files cannot be told apart) for the scope's length.
struct OnExfat
{
    static constexpr std::int64_t kExfat = 0x2011BAB0;
    static std::optional<std::int64_t> byPath (const char*) { return kExfat; }
    static std::optional<std::int64_t> byDescriptor (int) { return kExfat; }

    OnExfat() : saved (transfer::detail::replaceVolumeProbe ({ &byPath, &byDescriptor })) {}
    ~OnExfat() { transfer::detail::replaceVolumeProbe (saved); }

    transfer::detail::VolumeProbe saved;
};

// Runs this test binary again as a child with "--child" and the arguments, and returns what the
// child wrote on its standard output (a real second process, not a thread). The child inherits
// the environment as it is at the call.
std::string runChild (const std::vector<std::string>& arguments);

// A child started the same way and left running; its standard output is the descriptor returned
// in output (the caller closes it). The pid, or -1 when it could not be started.
int startChild (const std::vector<std::string>& arguments, int& output);

// The child side: runs the named action and returns the process exit code.
int childMain (const std::vector<std::string>& arguments);
}
