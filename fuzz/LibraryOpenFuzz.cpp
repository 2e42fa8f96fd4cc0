// Hands every input to the library opening as a file the user picked: the header, the storage
// settings, the migration records, the schema comparison, the journal beside it, the quick check
// of every page, the lock and the connection. An input holding the separator below is a library
// and, after it, the journal a cut-short write left beside it. A crash, a sanitizer report, a
// refused file without a journal that was changed, or anything but the library and its journal
// left beside it once the opening is over stops the run.
#include "fuzz/FuzzWork.h"
#include "fuzz/LibraryJournal.h"
#include "persist/Opened.h"

#include <algorithm>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using vesk::fuzzing::fail;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static constexpr const char* self = "library_open_fuzz";
    const auto folder = vesk::fuzzing::workFolder() / "library";
    fs::create_directories (folder);
    const auto file = folder / "Picked.cablibrary";
    const auto journal = folder / "Picked.cablibrary-journal";
    const auto* end = data + size;
    const auto* cut = std::search (data, end, vesk::fuzzing::kJournalSeparator.begin(), vesk::fuzzing::kJournalSeparator.end());
    const bool withJournal = cut != end;
    size = static_cast<std::size_t> (cut - data);
    const auto put = [] (const fs::path& path, const std::uint8_t* from, std::size_t bytes)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (from), static_cast<std::streamsize> (bytes));
        if (! out)
            fail (self, "the input could not be written");
    };
    put (file, data, size);
    if (withJournal)
    {
        const auto* rest = cut + vesk::fuzzing::kJournalSeparator.size();
        put (journal, rest, static_cast<std::size_t> (end - rest));
    }

    bool refused = false;
    {
        auto opened = vesk::library::transfer::open (file.string(), vesk::library::transfer::OpenMode::chosen, [] (const std::string&) {});
        refused = ! opened.ok();
    }

    // A hot journal is rolled back into the file before anything else, so only a file without one
    // must come out as it went in.
    if (refused && ! withJournal)
    {
        std::ifstream in (file, std::ios::binary);
        const std::vector<char> after ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        if (after.size() != size || (size > 0 && std::memcmp (after.data(), data, size) != 0))
            fail (self, "a refused library was changed");
    }
    for (const auto& entry : fs::directory_iterator (folder))
        if (entry.path() != file && entry.path() != journal)
            fail (self, "something was left beside the library: " + entry.path().filename().string());
    fs::remove (file);
    fs::remove (journal);
    return 0;
}
