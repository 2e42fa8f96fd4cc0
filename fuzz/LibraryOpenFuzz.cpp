// Hands every input to the library opening as a file the user picked: the header, the storage
// settings, the migration records, the schema comparison, the journal beside it, the quick check
// of every page, the lock and the connection, then, for a library that opened, the read of its
// samples that follows, with every overflow chain walked. An input is a library with its runs of zeros
// written short (LibraryInput.h); one that holds the journal separator is a library and, after
// it, the journal a cut-short write left beside it. A crash, a sanitizer report, a refused file
// without a journal that was changed, or anything but the library and its journal left beside it
// once the opening is over stops the run.
#include "fuzz/FuzzWork.h"
#include "fuzz/LibraryInput.h"
#include "persist/Opened.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <vector>

#include <string.h>

namespace fs = std::filesystem;
using vesk::fuzzing::fail;

namespace
{
constexpr const char* self = "library_open_fuzz";

// Writes over what the file held and cuts it to its new length, so that the file keeps the
// memory of its pages from one input to the next.
void put (const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    if (! fs::exists (path))
        std::ofstream (path, std::ios::binary);
    {
        std::fstream out (path, std::ios::binary | std::ios::in | std::ios::out);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        if (! out)
            fail (self, "the input could not be written");
    }
    std::error_code error;
    fs::resize_file (path, bytes.size(), error);
    if (error)
        fail (self, "the input could not be written");
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto folder = vesk::fuzzing::workFolder() / "library";
    fs::create_directories (folder);
    const auto file = folder / "Picked.cablibrary";
    const auto journal = folder / "Picked.cablibrary-journal";

    // The separator holds no zero, so it stands as it is in the input. The C library's search and
    // the lists kept from one input to the next, not loops built with the coverage counters and
    // fresh memory: those would cost more on a library of megabytes than its opening.
    const auto& separator = vesk::fuzzing::kJournalSeparator;
    const auto* found = static_cast<const std::uint8_t*> (::memmem (data, size, separator.data(), separator.size()));
    const bool withJournal = found != nullptr;
    const auto libraryBytes = withJournal ? static_cast<std::size_t> (found - data) : size;
    static std::vector<std::uint8_t> library;
    static std::vector<std::uint8_t> after;
    vesk::fuzzing::decodeLibraryInput (data, libraryBytes, library);
    put (file, library);
    if (withJournal)
    {
        const auto rest = libraryBytes + separator.size();
        vesk::fuzzing::decodeLibraryInput (data + rest, size - rest, after);
        put (journal, after);
    }

    bool refused = false;
    {
        auto opened = vesk::library::transfer::open (file.string(), vesk::library::transfer::OpenMode::chosen, [] (const std::string&) {});
        refused = ! opened.ok();
        const std::atomic<bool> stop { false };
        if (opened.ok())
            if (const auto id = opened.value().held.id())
                (void) vesk::library::transfer::readSamples (opened.value().path, *id, stop);
    }

    // A hot journal is rolled back into the file before anything else, so only a file without one
    // must come out as it went in.
    if (refused && ! withJournal)
    {
        std::error_code error;
        const auto bytes = fs::file_size (file, error);
        after.resize (error ? 0 : bytes + 1);
        std::ifstream in (file, std::ios::binary);
        in.read (reinterpret_cast<char*> (after.data()), static_cast<std::streamsize> (after.size()));
        const auto got = static_cast<std::size_t> (in.gcount());
        if (error || got != library.size() || (got > 0 && std::memcmp (after.data(), library.data(), got) != 0))
            fail (self, "a refused library was changed");
    }
    for (const auto& entry : fs::directory_iterator (folder))
        if (entry.path() != file && entry.path() != journal)
            fail (self, "something was left beside the library: " + entry.path().filename().string());
    fs::remove (journal);
    return 0;
}
