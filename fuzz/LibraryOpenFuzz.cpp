// Hands every input to the library opening as a file the user picked: the header, the storage
// settings, the migration records, the schema comparison, the journal rule, the quick check of
// every page, the lock and the connection. A crash, a sanitizer report, a refused file that was
// changed, or anything left beside the file once the opening is over stops the run.
#include "fuzz/FuzzWork.h"
#include "persist/Opened.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using vesk::fuzzing::fail;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr const char* self = "library_open_fuzz";
    const auto folder = vesk::fuzzing::workFolder() / "library";
    fs::create_directories (folder);
    const auto file = folder / "Picked.cablibrary";
    {
        std::ofstream out (file, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
        if (! out)
            fail (self, "the input could not be written");
    }

    bool refused = false;
    {
        auto opened = vesk::library::transfer::open (file.string(), vesk::library::transfer::OpenMode::chosen, [] (const std::string&) {});
        refused = ! opened.ok();
    }

    if (refused)
    {
        std::ifstream in (file, std::ios::binary);
        const std::vector<char> after ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        if (after.size() != size || (size > 0 && std::memcmp (after.data(), data, size) != 0))
            fail (self, "a refused library was changed");
    }
    for (const auto& entry : fs::directory_iterator (folder))
        if (entry.path() != file)
            fail (self, "something was left beside the library: " + entry.path().filename().string());
    fs::remove (file);
    return 0;
}
