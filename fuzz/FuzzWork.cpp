#include "fuzz/FuzzWork.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <stdlib.h>

namespace vesk::fuzzing
{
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
}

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

fs::path writeInput (const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const auto file = workFolder() / name;
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    out.close();
    if (! out)
        fail ("fuzz", "the input could not be written");
    return file;
}

bool emptyOrMissing (const fs::path& folder)
{
    std::error_code error;
    return ! fs::exists (folder, error) || fs::is_empty (folder, error);
}

void fail (const char* target, const std::string& why)
{
    std::fprintf (stderr, "%s: %s\n", target, why.c_str());
    std::abort();
}
}
