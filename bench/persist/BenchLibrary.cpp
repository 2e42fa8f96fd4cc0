/*
 * Builds a library of synthetic takes on disk and offers the means to measure it cold or after an
 * interrupted save. BigLibrary makes the folder, opens the library, adds one session and one rig,
 * then saves takes until the file is large enough. The library is closed again when construction
 * ends, so later work opens it by path. The remaining functions read the process's I/O counters
 * and empty the page cache.
 */
#include "BenchLibrary.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/TakeInserters.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::bench
{
using namespace vesk::library;
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// Changes HOME and the data folder for the whole process, so it has to run before anything that
// reads them; a second call redirects both to the newer folder.
std::filesystem::path benchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-bench-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("no temporary folder");
    const std::filesystem::path root (pattern);
    std::filesystem::create_directories (root / "home");
    ::setenv ("HOME", (root / "home").c_str(), 1);
    ::setenv ("HALCYRA_DATA_DIR", root.c_str(), 1);
    return root;
}

// Turns a failed opening into an exception, so callers get a library or nothing.
library::Library openLibrary (const std::filesystem::path& path)
{
    auto opened = Library::open (path.string(), [] (const std::string&) {}, false, -1);
    if (! opened.ok())
        throw std::runtime_error (opened.failure().message);
    return std::move (opened).value();
}

std::vector<float> signal (std::size_t frames, float scale)
{
    std::vector<float> samples (frames);
    // The remainder lies in 0 to 2000, which maps to -scale to +scale. Index 0 gives -scale; index
    // 1 leaves 1207, so with scale 0.5 the sample is about 0.1035.
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = scale * static_cast<float> ((i * 2654435761u) % 2001u) / 1000.0f - scale;
    return samples;
}

namespace
{
constexpr const char* kSlots[kChannels] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };

// SQLite keeps this value per connection, so it must be read on the same connection straight after
// the insert it belongs to.
std::int64_t lastId (library::Library& library)
{
    Statement last (library.db, "SELECT last_insert_rowid() AS id");
    last.step();
    return last.getInt64 ("id");
}

}

// The unit's id is looked up by its code within the insert, so this relies on a length_unit row
// for 'cm'; without one no row would be inserted.
library::Id<library::SessionTag> addSession (Library& library)
{
    library.db.exec ("INSERT INTO session (name, author, distance_unit_id) "
                     "SELECT 'Bench', 'Bench', id FROM length_unit WHERE code = 'cm'");
    return library::Id<library::SessionTag> { lastId (library) };
}

library::Id<library::RigTag> addOpenRig (library::Library& library, library::Id<library::SessionTag> session)
{
    Statement insert (library.db, "INSERT INTO rig (session_id, cab_back_id) SELECT :session, id FROM cab_back WHERE code = 'open'");
    insert.bind (":session", session.value);
    insert.stepDone();
    return library::Id<library::RigTag> { lastId (library) };
}

// Expects at least kChannels entries in both raws and irs. The take goes in first because its id
// is needed by the sweep and the channels, and each channel's id in turn by its measurement and
// audio.
void saveTake (library::Library& library, library::Id<library::SessionTag> session, library::Id<library::RigTag> rig, std::int32_t number,
               const std::vector<std::vector<float>>& raws, const std::vector<std::vector<float>>& irs)
{
    Transaction transaction (library.db);
    const auto take = insertTake (library, session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                                  std::string ("Bench Interface"), rig);
    insertTakeSweep (library, take, { 20.0, 20000.0, 20.0, 1.0 });
    for (std::size_t i = 0; i < kChannels; ++i)
    {
        ChannelPlacement placement;
        // The four grille slots are placed by radius and angles, the last two by distance. Index 4
        // is "room", stored with ordinal 5 at 300 mm.
        if (i < 4)
        {
            placement.radiusMm = 25.0;
            placement.aimDeg = 0.0;
            placement.angleDeg = 90.0;
        }
        else
        {
            placement.distanceMm = 300.0;
            placement.distanceUnit = "cm";
        }
        const auto ordinal = static_cast<std::int32_t> (i + 1);
        const auto channel = insertTakeChannel (library, take, ordinal, std::string (kSlots[i]), ordinal, std::nullopt, placement);
        insertChannelMeasurement (library, channel, { -3.0, 50.0, 60.0, 256, 10, 0, static_cast<std::int64_t> (kIrFrames) });
        insertChannelAudio (library, channel, "raw", kRate, raws[i]);
        insertChannelAudio (library, channel, "ir", kRate, irs[i]);
    }
    transaction.commit();
}

double seconds (Clock::duration d)
{
    return std::chrono::duration<double> (d).count();
}

BigLibrary::BigLibrary (double wantedGib)
{
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    // Room for the library and 4 GiB beside it: the disk is shared, and a full one fails others too.
    constexpr double kSpareGib = 4.0;
    root = benchFolder();
    path = root / "library.db";
    // A destructor does not run for an object whose constructor throws, so the folder has to be
    // removed here on failure.
    try
    {
        const auto space = std::filesystem::space (root);
        // A wanted size of 10 GiB needs 14 GiB available.
        if (static_cast<double> (space.available) < (wantedGib + kSpareGib) * kGiB)
            throw std::runtime_error ("not enough free space for a library of " + std::to_string (wantedGib) + " GiB in " + root.string());
        auto library = openLibrary (path);
        for (std::size_t i = 0; i < kChannels; ++i)
        {
            raws.push_back (signal (kRawFrames, 0.5f + 0.05f * static_cast<float> (i)));
            irs.push_back (signal (kIrFrames, 0.9f));
        }
        session = addSession (library);
        rig = addOpenRig (library, session);
        // The size is checked between whole takes, so the file ends at or above the wanted size;
        // gib then records the size reached, not the one asked for.
        while (static_cast<double> (std::filesystem::file_size (path)) < wantedGib * kGiB)
            saveTake (library, session, rig, ++takes, raws, irs);
        gib = static_cast<double> (std::filesystem::file_size (path)) / kGiB;
    }
    catch (...)
    {
        // The error code overload keeps a failed removal from replacing the exception being
        // rethrown.
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
        throw;
    }
}

BigLibrary::~BigLibrary()
{
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

// The counters are running totals, so a caller takes the difference of two readings. Keys keep
// their colon because extraction stops at white space; if the file cannot be read, both values
// stay zero.
ReadBytes readBytes()
{
    ReadBytes read;
    std::ifstream io ("/proc/self/io");
    std::string key;
    double value = 0.0;
    while (io >> key >> value)
    {
        if (key == "read_bytes:")
            read.drive = value;
        else if (key == "rchar:")
            read.calls = value;
    }
    return read;
}

// The sync comes first because the kernel drops only clean pages.
bool dropAllCaches()
{
    ::sync();
    std::ofstream drop ("/proc/sys/vm/drop_caches");
    drop << "3\n";
    // The write is buffered, so a refusal by the kernel shows in the stream's state only after
    // this flush.
    drop.flush();
    return static_cast<bool> (drop);
}

// Dirty pages would survive the advice, hence the fdatasync before it. Offset 0 with length 0
// covers the file to its end.
void BigLibrary::dropFromCache (const std::filesystem::path& file)
{
    const int fd = ::open (file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error ("cannot open " + file.string());
    ::fdatasync (fd);
    ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close (fd);
}

void BigLibrary::killMidSave()
{
    // A missing file counts as size 0, which lets the loop below wait for a journal that does not
    // exist yet.
    const auto sizeOf = [] (const std::filesystem::path& file) {
        std::error_code error;
        const auto size = std::filesystem::file_size (file, error);
        return error ? std::uintmax_t { 0 } : size;
    };
    const auto journal = std::filesystem::path (path.string() + "-journal");
    // Taken before the fork, so that no growth caused by the child is missed.
    const auto before = sizeOf (path);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error ("fork failed");
    if (child == 0)
    {
        // The child opens its own connection, as SQLite connections must not be carried across a
        // fork. It leaves through _exit, which skips the destructors and exit handlers inherited
        // from the parent. The parent's count of takes stays as it is, since this save is not
        // meant to complete.
        auto library = openLibrary (path);
        saveTake (library, session, rig, takes + 1, raws, irs);
        ::_exit (0);
    }
    // Four pages of the take in the file: past the first spill of the save's cache.
    constexpr std::uintmax_t kSpilled = 4 * 16384;
    // Both conditions must hold: a journal with content, and a library file grown by more than
    // 65536 bytes.
    while (! (sizeOf (journal) > 0 && sizeOf (path) > before + kSpilled))
    {
        int status = 0;
        if (::waitpid (child, &status, WNOHANG) == child)
            throw std::runtime_error ("the save ended before it could be killed");
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    ::kill (child, SIGKILL);
    int status = 0;
    // Waits until the killed child is really gone, so its file locks are released before the
    // caller opens the library; an interrupted wait is repeated.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
}
}
