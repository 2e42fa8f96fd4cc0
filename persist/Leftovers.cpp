#include "persist/Leftovers.h"

#include "model/PrivateTemp.h"
#include "persist/LaunchThread.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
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
// mkdtemp's six characters.
constexpr std::size_t kTempSuffix = 6;
// The hexadecimal salt of a zip part's name: at most 16 digits.
constexpr std::size_t kSaltDigits = 16;
// Salted names tried beside a zip's target before giving up: a clash is already unlikely once.
constexpr int kNameAttempts = 16;

constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// One process notes places one at a time; other processes append whole lines.
std::mutex placesMutex;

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

std::optional<WorkPlace> makeFile (WorkKind kind, const std::string& target, int& error)
{
    for (int attempt = 1; attempt <= (kind == WorkKind::copy ? INT32_MAX : kNameAttempts); ++attempt)
    {
        WorkPlace work;
        work.path = kind == WorkKind::copy ? copyName (target, attempt) : zipPartName (target);
        work.handle = FileHandle (::open (work.path.c_str(), kCreateFlags, 0666));
        if (! work.handle.isOpen())
        {
            error = errno;
            if (error == EEXIST)
                continue;
            return std::nullopt;
        }
        if (holdAndMark (work.handle.descriptor(), false) && sameFile (work.handle, work.path))
            return work;
        error = errno != 0 ? errno : EIO;
        (void) ::unlink (work.path.c_str());
        return std::nullopt;
    }
    error = EEXIST;
    return std::nullopt;
}

std::optional<WorkPlace> makeFolder (const std::string& folder, int& error)
{
    auto pattern = (fs::path (folder) / (std::string (kBuildFolder) + "XXXXXX")).string();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        error = errno;
        return std::nullopt;
    }
    WorkPlace work;
    work.path = pattern;
    work.handle = FileHandle (::open (pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (work.handle.isOpen() && holdAndMark (work.handle.descriptor(), true))
        return work;
    error = errno != 0 ? errno : EIO;
    std::error_code ignored;
    fs::remove_all (pattern, ignored);
    return std::nullopt;
}
}

std::optional<WorkPlace> makeWork (WorkKind kind, const std::string& targetOrFolder, int& error)
{
    error = 0;
    return isFolderKind (kind) ? makeFolder (targetOrFolder, error) : makeFile (kind, targetOrFolder, error);
}

void endWork (const FileHandle& held)
{
    if (held.isOpen())
        (void) ::fremovexattr (held.descriptor(), kWorkMark);
}

void rememberWorkPlace (const std::filesystem::path& folder)
{
    std::error_code error;
    const auto canonical = fs::canonical (folder, error);
    const auto file = placesFile();
    if (error || ! file)
        return;
    const std::lock_guard lock (placesMutex);
    const auto places = readPlaces (*file);
    if (std::find (places.begin(), places.end(), canonical.string()) != places.end())
        return;
    // O_APPEND: a line written by another process at the same moment is never overwritten.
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
    std::vector<fs::path> works, journals;
    std::error_code error;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const auto name = detail::leftoverName (kind, it->path().filename().string());
        if (name == Name::work)
            works.push_back (it->path());
        else if (name == Name::copyJournal)
            journals.push_back (it->path());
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
    return removed;
}

bool sweepRememberedLeftovers (LeftoverLog log, std::function<void (int removed)> done)
{
    return launchThread ([log = std::move (log), done = std::move (done)]
    {
        const auto removed = detail::sweepRememberedNow (log);
        if (done)
            done (removed);
    });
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
        case WorkKind::buildFolder:    return isTempFolderName (name, kBuildFolder) ? LeftoverName::work : LeftoverName::none;
    }
    return LeftoverName::none;
}

int sweepRememberedNow (const LeftoverLog& log)
{
    int removed = sweepLeftovers (WorkKind::buildFolder, buildFolderBase(), log);

    const auto file = placesFile();
    if (! file)
        return removed;
    std::vector<std::string> kept;
    {
        const std::lock_guard lock (placesMutex);
        for (const auto& place : readPlaces (*file))
        {
            std::error_code gone;
            if (fs::is_directory (fs::symlink_status (place, gone)))
                kept.push_back (place);
        }
    }
    for (const auto& place : kept)
        for (const auto kind : { WorkKind::copy, WorkKind::zipPart })
            removed += sweepLeftovers (kind, place, log);

    const std::lock_guard lock (placesMutex);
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
