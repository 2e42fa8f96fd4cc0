// Hands every input to the pack reader as a picked file. A crash, a sanitizer report, a private
// folder left behind or a pack that passes while breaking the content rules stops the run.
#include "persist/PackRead.h"

#include "model/PackRules.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

fs::path& madeFolder()
{
    static fs::path folder;
    return folder;
}

void removeWorkFolder()
{
    std::error_code ignored;
    fs::remove_all (madeFolder(), ignored);
}

// One folder for the whole run, removed when the fuzzer exits normally; a crash leaves it for study.
const fs::path& workFolder()
{
    auto& folder = madeFolder();
    if (folder.empty())
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-fuzz-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit (removeWorkFolder);
    }
    return folder;
}

[[noreturn]] void fail (const char* why)
{
    std::fprintf (stderr, "pack_read_fuzz: %s\n", why);
    std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& folder = workFolder();
    const auto file = folder / "input.cabpack";
    const auto temp = folder / "tmp";
    {
        std::ofstream out (file, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
        if (! out)
            fail ("the input could not be written");
    }

    vesk::pack::ReadLimits limits;
    bool logged = false;
    limits.log = [&logged] (const std::string&) { logged = true; };
    const auto result = vesk::pack::read (file, temp, limits);

    if (logged)
        fail ("a private folder could not be removed");
    if (fs::exists (temp))
        for (const auto& entry : fs::directory_iterator (temp))
            if (entry.path().filename().string().starts_with ("cabpack-"))
                fail ("a private folder was left behind");
    if (const auto* verified = std::get_if<vesk::pack::Verified> (&result))
        if (! vesk::pack::checkContents (verified->contents, limits.maxBytes).empty())
            fail ("a pack that breaks the content rules was accepted");
    if (const auto* refusal = std::get_if<vesk::pack::Refusal> (&result))
        if (! refusal->message.starts_with ("The pack could not be opened: ") && refusal->message != "out of memory")
            fail ("a refusal without the reader's context");
    return 0;
}
