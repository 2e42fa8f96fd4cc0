#include "persist/Leftovers.h"

#include "model/PrivateTemp.h"
#include "persist/LaunchThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kPlacesFile = "work-places";
// The mark a work file or folder carries while it is the app's, with the maker's process id.
constexpr const char* kWorkMark = "user.halcyra.work";
// A folder on a volume without extended attributes carries its mark as a file inside instead.
constexpr const char* kFolderMarkFile = ".halcyra-work";
constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kJournal = "-journal";
constexpr std::string_view kPart = ".part";
constexpr std::string_view kBuildFolder = "halcyra-pack-";
// A build folder's name from its making until its mark is on.
constexpr std::string_view kUnmarkedFolder = ".halcyra-pack-";
// The hexadecimal salt of a file written whole: six digits.
constexpr std::size_t kWholeFileSalt = 6;
// mkdtemp's six characters.
constexpr std::size_t kTempSuffix = 6;
// The hexadecimal salt of a zip part's name: at most 16 digits.
constexpr std::size_t kSaltDigits = 16;
// Salted names tried beside a zip's target before giving up: a clash is already unlikely once.
constexpr int kNameAttempts = 16;

constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

std::atomic<detail::WorkPause> workPause { nullptr };
std::atomic<detail::SweepPause> sweepPause { nullptr };
std::atomic<int> runningSweeps { 0 };

void pauseAt (WorkKind kind, detail::WorkStep step, const std::string& path)
{
    if (const auto pause = workPause.load())
        pause (kind, step, path);
}

bool isFolderKind (WorkKind kind) { return kind == WorkKind::buildFolder; }

bool allOf (std::string_view text, bool (*test) (char))
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), test);
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isLowerHex (char c) { return isDigit (c) || (c >= 'a' && c <= 'f'); }
bool isTempChar (char c) { return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isTempFolderName (std::string_view name, std::string_view prefix)
{
    return name.starts_with (prefix) && name.size() == prefix.size() + kTempSuffix && allOf (name.substr (prefix.size()), isTempChar);
}

// "NAME.partial" or "NAME.partial-N" with N from 2.
bool isCopyName (std::string_view name)
{
    if (name.ends_with (kPartial))
        return name.size() > kPartial.size();
    const auto dash = name.rfind (std::string (kPartial) + "-");
    if (dash == std::string_view::npos || dash == 0)
        return false;
    const auto number = name.substr (dash + kPartial.size() + 1);
    return allOf (number, isDigit) && number.front() != '0' && number != "1";
}

// ".NAME.HEX.part".
bool isZipPartName (std::string_view name)
{
    if (name.size() <= 1 || name.front() != '.' || ! name.ends_with (kPart))
        return false;
    const auto stem = name.substr (0, name.size() - kPart.size());
    const auto dot = stem.rfind ('.');
    if (dot == std::string_view::npos || dot <= 1)
        return false;
    const auto salt = stem.substr (dot + 1);
    return salt.size() <= kSaltDigits && allOf (salt, isLowerHex);
}

// "NAME.HEX6".
bool isWholeFileName (std::string_view name)
{
    return name.size() > kWholeFileSalt + 1 && name[name.size() - kWholeFileSalt - 1] == '.'
           && allOf (name.substr (name.size() - kWholeFileSalt), isLowerHex);
}

std::string copyName (const std::string& target, int number)
{
    return target + (number == 1 ? std::string (kPartial) : std::string (kPartial) + "-" + std::to_string (number));
}

std::string zipPartName (const std::string& target)
{
    static thread_local std::mt19937_64 salts { std::random_device {}() };
    const auto path = fs::path (target);
    char salt[kSaltDigits + 1] {};
    std::snprintf (salt, sizeof (salt), "%llx", static_cast<unsigned long long> (salts()));
    return (path.parent_path() / ("." + path.filename().string() + "." + salt + std::string (kPart))).string();
}

std::string wholeFileName (const std::string& target)
{
    static thread_local std::mt19937_64 salts { std::random_device {}() };
    char salt[kWholeFileSalt + 1] {};
    std::snprintf (salt, sizeof (salt), "%06llx", static_cast<unsigned long long> (salts() & 0xffffff));
    return target + "." + salt;
}

std::optional<fs::path> placesFile()
{
    const auto root = tmp::userRoot();
    if (! root)
        return std::nullopt;
    return *root / kPlacesFile;
}

std::vector<std::string> readPlaces (const fs::path& file)
{
    std::vector<std::string> places;
    std::ifstream in (file);
    for (std::string line; std::getline (in, line);)
        if (! line.empty() && fs::path (line).is_absolute())
            places.push_back (line);
    return places;
}

int lockWith (int fd, int operation)
{
    int rc = 0;
    do
        rc = ::flock (fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

bool tryLock (int fd) { return lockWith (fd, LOCK_EX | LOCK_NB) == 0; }

// Locks and marks what the maker has just made. The lock is waited for: a sweep holds it only while
// it looks at a thing it then leaves alone, since the mark is not there yet.
bool holdAndMark (int fd, bool folder)
{
    if (lockWith (fd, LOCK_EX) != 0)
        return false;
    const auto pid = std::to_string (::getpid());
    if (::fsetxattr (fd, kWorkMark, pid.data(), pid.size(), 0) == 0 || ! folder)
        return true; // a file on a volume without extended attributes is never swept
    const int mark = ::openat (fd, kFolderMarkFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0)
        return true;
    (void) ::write (mark, pid.data(), pid.size());
    ::close (mark);
    return true;
}

// Opens the thing at the name without following a link or blocking, owned by this user and of the
// kind wanted; -1 otherwise.
int openOwn (const fs::path& path, bool folder)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return -1;
    struct stat status {};
    const bool fits = ::fstat (fd, &status) == 0 && status.st_uid == ::geteuid()
                   && (folder ? S_ISDIR (status.st_mode) : S_ISREG (status.st_mode));
    if (! fits)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

bool sameAsName (int fd, const fs::path& path)
{
    struct stat held {}, named {};
    return ::fstat (fd, &held) == 0 && ::lstat (path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool marked (int fd, bool folder)
{
    if (::fgetxattr (fd, kWorkMark, nullptr, 0) >= 0)
        return true;
    struct stat mark {};
    return folder && ::fstatat (fd, kFolderMarkFile, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (mark.st_mode)
           && mark.st_uid == ::geteuid();
}

// Removes one leftover that no running Halcyra holds, under its work lock so no maker takes it on.
// A copy's journal carries no mark of its own: it goes only with the marked copy just removed.
bool removeUnheld (const fs::path& path, bool folder, bool needsMark, const LeftoverLog& log)
{
    const int fd = openOwn (path, folder);
    if (fd < 0)
        return false;
    bool removed = false;
    if (tryLock (fd) && sameAsName (fd, path) && (! needsMark || marked (fd, folder)))
    {
        std::error_code error;
        if (folder)
            fs::remove_all (path, error);
        else
            fs::remove (path, error);
        removed = ! error;
        if (error && log)
            log ("a leftover of a stopped Halcyra was not removed: " + path.string() + ": " + error.message());
    }
    ::close (fd);
    return removed;
}

std::string workFileName (WorkKind kind, const std::string& target, int attempt)
{
    switch (kind)
    {
        case WorkKind::copy:        return copyName (target, attempt);
        case WorkKind::wholeFile:   return wholeFileName (target);
        case WorkKind::zipPart:
        case WorkKind::buildFolder: break;
    }
    return zipPartName (target);
}

// A file without a name in the folder, or none (errno set) where the volume cannot make one.
FileHandle unnamedFile (const std::string& folder)
{
#ifdef O_TMPFILE
    int fd = -1;
    do
        fd = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return FileHandle (fd);
#else
    (void) folder;
    errno = EOPNOTSUPP;
    return {};
#endif
}

// Gives the marked file without a name its work's name; 0, EEXIST when that name is taken, or
// another errno when the file cannot be linked at all.
int linkAt (const FileHandle& unnamed, const std::string& path)
{
    const auto self = "/proc/self/fd/" + std::to_string (unnamed.descriptor());
    return ::linkat (AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

std::optional<WorkPlace> makeFile (WorkKind kind, const std::string& target, int& error)
{
    const int attempts = kind == WorkKind::copy ? INT32_MAX : kNameAttempts;
    auto folder = fs::path (target).parent_path().string();
    if (folder.empty())
        folder = ".";

    // Marked before it has a name: a kill at any step leaves no unmarked file under a work's name.
    if (auto unnamed = unnamedFile (folder); unnamed.isOpen())
    {
        pauseAt (kind, detail::WorkStep::made, {});
        if (! holdAndMark (unnamed.descriptor(), false))
        {
            error = errno != 0 ? errno : EIO;
            return std::nullopt;
        }
        pauseAt (kind, detail::WorkStep::marked, {});
        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            WorkPlace work;
            work.path = workFileName (kind, target, attempt);
            error = linkAt (unnamed, work.path);
            if (error == EEXIST)
                continue;
            if (error != 0)
                break; // no /proc, or a volume that links no such file: made at its name below
            work.handle = std::move (unnamed);
            if (! sameFile (work.handle, work.path))
            {
                error = EIO;
                return std::nullopt;
            }
            pauseAt (kind, detail::WorkStep::named, work.path);
            return work;
        }
        if (error == EEXIST)
            return std::nullopt;
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        error = errno;
        return std::nullopt;
    }

    // A volume without files that have no name: made at its name, marked at once after.
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        WorkPlace work;
        work.path = workFileName (kind, target, attempt);
        work.handle = FileHandle (::open (work.path.c_str(), kCreateFlags, 0666));
        if (! work.handle.isOpen())
        {
            error = errno;
            if (error == EEXIST)
                continue;
            return std::nullopt;
        }
        pauseAt (kind, detail::WorkStep::made, work.path);
        if (holdAndMark (work.handle.descriptor(), false) && sameFile (work.handle, work.path))
        {
            pauseAt (kind, detail::WorkStep::named, work.path);
            return work;
        }
        error = errno != 0 ? errno : EIO;
        (void) ::unlink (work.path.c_str());
        return std::nullopt;
    }
    error = EEXIST;
    return std::nullopt;
}

// Moves the folder to a name that must still be free; 0 or an errno (EEXIST: taken).
int renameToFree (const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    struct stat there {};
    if (::lstat (to.c_str(), &there) == 0)
        return EEXIST;
    return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Made under a name of its own, marked, then renamed to the build folder's name: a kill before
// the mark leaves an empty folder that the sweep removes as such.
std::optional<WorkPlace> makeFolder (const std::string& folder, int& error)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        auto unmarked = (fs::path (folder) / (std::string (kUnmarkedFolder) + "XXXXXX")).string();
        if (::mkdtemp (unmarked.data()) == nullptr)
        {
            error = errno;
            return std::nullopt;
        }
        pauseAt (WorkKind::buildFolder, detail::WorkStep::made, unmarked);
        WorkPlace work;
        work.handle = FileHandle (::open (unmarked.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Another start's sweep may take an empty folder before its mark is on: made again then.
        if (! work.handle.isOpen() && errno == ENOENT)
            continue;
        if (! work.handle.isOpen() || ! holdAndMark (work.handle.descriptor(), true))
        {
            error = errno != 0 ? errno : EIO;
            std::error_code ignored;
            if (work.handle.isOpen() && sameAsName (work.handle.descriptor(), unmarked))
                fs::remove_all (unmarked, ignored);
            return std::nullopt;
        }
        if (! sameAsName (work.handle.descriptor(), unmarked))
            continue;
        pauseAt (WorkKind::buildFolder, detail::WorkStep::marked, unmarked);
        const auto name = fs::path (unmarked).filename().string().substr (kUnmarkedFolder.size());
        work.path = (fs::path (folder) / (std::string (kBuildFolder) + name)).string();
        error = renameToFree (unmarked, work.path);
        if (error == 0 && sameAsName (work.handle.descriptor(), work.path))
        {
            pauseAt (WorkKind::buildFolder, detail::WorkStep::named, work.path);
            return work;
        }
        // Only the folder its descriptor still finds at its own name is removed: what the rename
        // moved to the build folder's name is then not it, and is nobody's to remove here.
        std::error_code ignored;
        if (error != 0 && sameAsName (work.handle.descriptor(), unmarked))
            fs::remove_all (unmarked, ignored);
        if (error != EEXIST)
        {
            error = error != 0 ? error : EIO;
            return std::nullopt;
        }
    }
    error = EEXIST;
    return std::nullopt;
}

// Whether the folder holds a work of a kind swept there that carries the mark: one running, or
// left by a kill and not removable yet.
bool holdsMarkedWork (const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const auto name = it->path().filename().string();
        for (const auto kind : { WorkKind::copy, WorkKind::zipPart, WorkKind::wholeFile })
        {
            if (detail::leftoverName (kind, name) != detail::LeftoverName::work)
                continue;
            const int fd = openOwn (it->path(), false);
            const bool carries = fd >= 0 && marked (fd, false);
            if (fd >= 0)
                ::close (fd);
            if (carries)
                return true;
        }
    }
    // A folder that cannot be read is kept, as if it held some.
    return static_cast<bool> (error);
}

// The list of noted places, held by this process against every other's read and write: a lock
// on the folder that holds it, since the list itself is replaced whole.
class PlacesLock
{
public:
    explicit PlacesLock (const fs::path& file)
        : fd (::open (file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd >= 0)
            (void) lockWith (fd, LOCK_EX);
    }
    ~PlacesLock()
    {
        if (fd >= 0)
            ::close (fd);
    }
    PlacesLock (const PlacesLock&) = delete;
    PlacesLock& operator= (const PlacesLock&) = delete;

private:
    int fd;
};

// The start's sweep over the list at `file`, the data folder's own; a sweep asked to stop ends
// before its next folder and writes nothing more.
int sweepRemembered (const std::optional<fs::path>& file, const LeftoverLog& log, RememberedSweep* sweep)
{
    const auto goOn = [sweep] { return sweep == nullptr || sweep->goOn(); };
    int removed = sweepLeftovers (WorkKind::buildFolder, buildFolderBase(), log);
    if (! file || ! goOn())
        return removed;
    std::vector<std::string> places;
    {
        const PlacesLock lock (*file);
        places = readPlaces (*file);
    }
    // Looked at without the lock: a folder on a mount that does not answer holds no other process.
    std::set<std::string> gone, idle;
    for (const auto& place : places)
    {
        if (! goOn())
            return removed;
        std::error_code error;
        if (! fs::is_directory (fs::symlink_status (place, error)))
            gone.insert (place);
        else
        {
            for (const auto kind : { WorkKind::copy, WorkKind::zipPart, WorkKind::wholeFile })
                removed += sweepLeftovers (kind, place, log);
            if (! holdsMarkedWork (place))
                idle.insert (place);
        }
    }
    if (const auto pause = sweepPause.load())
        pause();

    // The list stays as it was when the sweep is stopped: the next start sweeps it again.
    if (sweep != nullptr && ! sweep->beginWrite())
        return removed;
    struct WriteEnd
    {
        RememberedSweep* sweep;
        ~WriteEnd()
        {
            if (sweep != nullptr)
                sweep->writeDone();
        }
    } const writeEnd { sweep };

    // The list as it stands now, so a folder noted while the sweep ran is kept; a gone one that
    // came back meanwhile is kept too. A folder left holding no marked work is forgotten until a
    // work is noted there again; it is looked at once more under the lock (it answered a moment
    // ago), so a work that began there meanwhile keeps it.
    const PlacesLock lock (*file);
    std::vector<std::string> kept;
    for (const auto& place : readPlaces (*file))
    {
        std::error_code error;
        if (std::find (kept.begin(), kept.end(), place) == kept.end()
            && (! gone.contains (place) || fs::is_directory (fs::symlink_status (place, error)))
            && (! idle.contains (place) || holdsMarkedWork (place)))
            kept.push_back (place);
    }
    std::error_code ignored;
    if (kept.empty())
    {
        fs::remove (*file, ignored);
        return removed;
    }
    // Written whole beside the list and moved over it, so the list never reads half-written.
    const auto next = file->string() + ".next-" + std::to_string (::getpid());
    {
        std::ofstream out (next, std::ios::trunc);
        for (const auto& place : kept)
            out << place << '\n';
    }
    fs::rename (next, *file, ignored);
    return removed;
}
}

std::optional<WorkPlace> makeWork (WorkKind kind, const std::string& targetOrFolder, int& error)
{
    error = 0;
    return isFolderKind (kind) ? makeFolder (targetOrFolder, error) : makeFile (kind, targetOrFolder, error);
}

void endWork (WorkKind kind, const FileHandle& held, const std::string& placedAt)
{
    if (! held.isOpen())
        return;
    pauseAt (kind, detail::WorkStep::placed, placedAt);
    (void) ::fremovexattr (held.descriptor(), kWorkMark);
}

void rememberWorkPlace (const std::filesystem::path& folder)
{
    std::error_code error;
    const auto canonical = fs::canonical (folder, error);
    const auto file = placesFile();
    if (error || ! file)
        return;
    // The private temporary root is the app's own: what is made there goes with its work.
    std::error_code outside;
    const auto root = fs::canonical (file->parent_path(), outside);
    if (! outside && (canonical == root || canonical.string().starts_with (root.string() + "/")))
        return;
    const PlacesLock lock (*file);
    const auto places = readPlaces (*file);
    if (std::find (places.begin(), places.end(), canonical.string()) != places.end())
        return;
    // O_APPEND: a line is never written over another, even by a process that took no lock.
    const int fd = ::open (file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const auto line = canonical.string() + "\n";
    (void) ::write (fd, line.data(), line.size());
    ::close (fd);
}

int sweepLeftovers (WorkKind kind, const std::filesystem::path& folder, const LeftoverLog& log)
{
    using Name = detail::LeftoverName;
    std::vector<fs::path> works, journals, unmarkedFolders;
    std::error_code error;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const auto name = detail::leftoverName (kind, it->path().filename().string());
        if (name == Name::work)
            works.push_back (it->path());
        else if (name == Name::copyJournal)
            journals.push_back (it->path());
        else if (name == Name::unmarkedFolder)
            unmarkedFolders.push_back (it->path());
    }

    int removed = 0;
    std::set<std::string> gone;
    for (const auto& path : works)
        if (removeUnheld (path, isFolderKind (kind), true, log))
        {
            ++removed;
            gone.insert (path.string());
        }

    // No connection writes a copy's journal once its copy is gone.
    for (const auto& path : journals)
    {
        auto copy = path.string();
        copy.resize (copy.size() - kJournal.size());
        if (gone.contains (copy) && removeUnheld (path, false, false, log))
            ++removed;
    }

    // A build folder killed before its rename: marked, it goes whole; unmarked, it was killed
    // before anything went in, and rmdir removes nothing but an empty folder.
    for (const auto& path : unmarkedFolders)
    {
        if (removeUnheld (path, true, true, log))
            ++removed;
        else if (const int fd = openOwn (path, true); fd >= 0)
        {
            if (tryLock (fd) && sameAsName (fd, path) && ::rmdir (path.c_str()) == 0)
                ++removed;
            ::close (fd);
        }
    }
    return removed;
}

bool RememberedSweep::stop (std::chrono::milliseconds bound)
{
    std::unique_lock held (lock);
    stopAsked = true;
    return changed.wait_for (held, bound, [this] { return over; });
}

bool RememberedSweep::ended() const
{
    const std::lock_guard held (lock);
    return over;
}

bool RememberedSweep::goOn() const
{
    const std::lock_guard held (lock);
    return ! stopAsked;
}

bool RememberedSweep::beginWrite()
{
    const std::lock_guard held (lock);
    writing = ! stopAsked;
    return writing;
}

void RememberedSweep::writeDone()
{
    const std::lock_guard held (lock);
    writing = false;
}

void RememberedSweep::end()
{
    {
        const std::lock_guard held (lock);
        over = true;
    }
    changed.notify_all();
}

std::shared_ptr<RememberedSweep> sweepRememberedLeftovers (LeftoverLog log, std::function<void (int removed)> done)
{
    auto sweep = std::make_shared<RememberedSweep>();
    auto file = placesFile();
    ++runningSweeps;
    const bool launched = launchThread ([sweep, file = std::move (file), log = std::move (log), done = std::move (done)]
    {
        const auto removed = sweepRemembered (file, log, sweep.get());
        if (done)
            done (removed);
        sweep->end();
        --runningSweeps;
    });
    if (launched)
        return sweep;
    --runningSweeps;
    return nullptr;
}

std::filesystem::path buildFolderBase()
{
    std::error_code error;
    auto base = fs::temp_directory_path (error);
    return error ? fs::path ("/tmp") : base;
}
}

namespace vesk::library::transfer::detail
{
LeftoverName leftoverName (WorkKind kind, const std::string& fileName)
{
    const std::string_view name (fileName);
    switch (kind)
    {
        case WorkKind::copy:
            if (isCopyName (name))
                return LeftoverName::work;
            if (name.ends_with (kJournal) && isCopyName (name.substr (0, name.size() - kJournal.size())))
                return LeftoverName::copyJournal;
            return LeftoverName::none;
        case WorkKind::zipPart:        return isZipPartName (name) ? LeftoverName::work : LeftoverName::none;
        case WorkKind::wholeFile:      return isWholeFileName (name) ? LeftoverName::work : LeftoverName::none;
        case WorkKind::buildFolder:
            if (isTempFolderName (name, kBuildFolder))
                return LeftoverName::work;
            return isTempFolderName (name, kUnmarkedFolder) ? LeftoverName::unmarkedFolder : LeftoverName::none;
    }
    return LeftoverName::none;
}

int sweepRememberedNow (const LeftoverLog& log)
{
    return sweepRemembered (placesFile(), log, nullptr);
}

int sweepsRunning()
{
    return runningSweeps.load();
}

WorkPause replaceWorkPause (WorkPause pause)
{
    return workPause.exchange (pause);
}

SweepPause replaceSweepPause (SweepPause pause)
{
    return sweepPause.exchange (pause);
}
}
