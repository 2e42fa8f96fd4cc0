// Hands every input, as the journal a cut-short write left, to the rolled-back view beside a
// small store of the library's page size (SmallLibrary.h), and to SQLite's own rollback of
// another copy of the same store. Wherever SQLite rolls back, the view must read what SQLite
// wrote, byte for byte, and be as long; a crash, a sanitizer report or a difference stops the run.
// The journal may name any super-journal: SQLite's side may delete nothing but its own journal.
#include "fuzz/FuzzWork.h"
#include "fuzz/SmallLibrary.h"
#include "kit/sql/ResultCode.h"
#include "kit/sql/RollBackCopy.h"
#include "kit/sql/RolledBack.h"
#include "kit/sql/StoreError.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vesk::fuzzing::fail;

namespace
{
constexpr const char* self = "rolled_back_fuzz";
// A view longer than this (a start size spoiled upwards) is compared at its head and its tail.
constexpr std::int64_t kHead = std::int64_t { 16 } << 20, kTail = std::int64_t { 1 } << 20;

void put (const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    if (! out)
        fail (self, "the input could not be written");
}

struct Descriptor
{
    int fd;
    explicit Descriptor (const fs::path& path) : fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() { ::close (fd); }
};

// The bytes [from, to) of the file, zeros where it has none.
std::string part (int fd, std::int64_t from, std::int64_t to)
{
    std::string bytes (static_cast<std::size_t> (to - from), '\0');
    std::size_t got = 0;
    while (got < bytes.size())
    {
        const auto n = ::pread (fd, bytes.data() + got, bytes.size() - got, static_cast<off_t> (from + static_cast<std::int64_t> (got)));
        if (n <= 0)
            break;
        got += static_cast<std::size_t> (n);
    }
    return bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static std::once_flag once;
    static std::string store;
    const auto folder = vesk::fuzzing::workFolder() / "rolled-back";
    std::call_once (once, [&] {
        fs::create_directories (folder);
        store = vesk::fuzzing::makeSmallLibrary (folder / "store.db");
    });
    const auto viewed = folder / "viewed.db", byHand = folder / "by-sqlite.db";
    for (const auto& file : { viewed, byHand })
    {
        put (file, reinterpret_cast<const std::uint8_t*> (store.data()), store.size());
        put (file.string() + "-journal", data, size);
    }

    // The view, read before SQLite touches the other copy.
    std::optional<korvell::sql::sqlite::RolledBack> view;
    const Descriptor file (viewed), journal (viewed.string() + "-journal");
    try
    {
        view.emplace (korvell::sql::sqlite::RolledBack::read (file.fd, journal.fd));
    }
    catch (const korvell::sql::sqlite::StoreError&)
    {
        return 0; // refused as unreadable: the opening refuses the journal, whatever SQLite makes of it
    }

    // SQLite's own rollback of the other copy, by the first read of a read-write connection; it
    // may delete nothing but that copy's own journal.
    const int rc = korvell::sql::sqlite::rollBackCopy (byHand.string());
    std::error_code error;
    const auto left = fs::file_size (byHand.string() + "-journal", error);
    if (rc != korvell::sql::sqlite::resultcode::ok || (! error && left > 0 && size > 0 && data[0] != 0))
        return 0; // SQLite did not roll it back: the opening refuses such a journal

    const Descriptor rolled (byHand);
    const auto rolledBytes = static_cast<std::int64_t> (fs::file_size (byHand));
    if (view->size() != rolledBytes)
        fail (self, "the view holds " + std::to_string (view->size()) + " bytes, SQLite's rollback " + std::to_string (rolledBytes));
    const auto compare = [&] (std::int64_t from, std::int64_t to) {
        std::string seen (static_cast<std::size_t> (to - from), '\0');
        view->readAt (reinterpret_cast<unsigned char*> (seen.data()), seen.size(), from);
        if (seen != part (rolled.fd, from, to))
            fail (self, "the view differs from SQLite's rollback between bytes " + std::to_string (from) + " and " + std::to_string (to));
    };
    compare (0, std::min (rolledBytes, kHead));
    if (rolledBytes > kHead)
        compare (std::max (kHead, rolledBytes - kTail), rolledBytes);
    return 0;
}
