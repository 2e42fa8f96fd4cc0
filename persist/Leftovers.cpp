#include "persist/Leftovers.h"

#include "model/DataFolder.h"
#include "model/PrivateTemp.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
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
// The mark a temporary file carries while it is the app's work, with the maker's process id.
constexpr const char* kWorkMark = "user.halcyra.work";
constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kJournal = "-journal";
constexpr std::string_view kPart = ".part";
constexpr std::string_view kBuildFolder = "halcyra-pack-";
constexpr std::string_view kRollbackFolder = "rollback-";
// mkdtemp's six characters.
constexpr std::size_t kTempSuffix = 6;

// One process notes places one at a time; other processes append whole lines.
std::mutex placesMutex;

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

bool tryLock (int fd)
{
    int rc = 0;
    do
        rc = ::flock (fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool marked (int fd)
{
    return ::fgetxattr (fd, kWorkMark, nullptr, 0) >= 0;
}

// Removes one leftover that no running Halcyra holds, under its work lock so no maker takes it on.
// A file under a copy's or a zip's name must carry the app's mark too: such names are common.
bool removeUnheld (const fs::path& path, detail::LeftoverName kind, const LeftoverLog& log)
{
    using Name = detail::LeftoverName;
    const bool folder = kind == Name::buildFolder || kind == Name::rollbackFolder;
    const int fd = openOwn (path, folder);
    if (fd < 0)
        return false;
    bool removed = false;
    if (tryLock (fd) && sameAsName (fd, path) && (folder || kind == Name::copyJournal || marked (fd)))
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
}

bool holdAsWork (int descriptor)
{
    if (! tryLock (descriptor))
        return false;
    // A volume without extended attributes keeps no mark: what a kill leaves there stays.
    const auto pid = std::to_string (::getpid());
    (void) ::fsetxattr (descriptor, kWorkMark, pid.data(), pid.size(), 0);
    return true;
}

void endWork (int descriptor)
{
    (void) ::fremovexattr (descriptor, kWorkMark);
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

int sweepLeftovers (const std::filesystem::path& folder, const LeftoverLog& log)
{
    using Name = detail::LeftoverName;
    std::vector<std::pair<fs::path, Name>> found;
    std::error_code error;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        if (const auto kind = detail::leftoverName (it->path().filename().string()); kind != Name::none)
            found.emplace_back (it->path(), kind);

    int removed = 0;
    for (const auto& [path, kind] : found)
        if (kind != Name::copyJournal && removeUnheld (path, kind, log))
            ++removed;

    // A copy's journal goes once its copy is gone: no connection can be writing it then.
    for (const auto& [path, kind] : found)
    {
        if (kind != Name::copyJournal)
            continue;
        auto copy = path.string();
        copy.resize (copy.size() - kJournal.size());
        std::error_code missing;
        if (fs::symlink_status (copy, missing).type() == fs::file_type::not_found && removeUnheld (path, kind, log))
            ++removed;
    }
    return removed;
}

int sweepRememberedLeftovers (const LeftoverLog& log)
{
    std::set<std::string> folders;
    if (const auto root = tmp::userRoot())
        folders.insert (root->string());
    std::error_code error;
    if (const auto system = fs::temp_directory_path (error); ! error)
        folders.insert (system.string());

    std::vector<std::string> kept;
    const auto file = placesFile();
    if (file)
    {
        const std::lock_guard lock (placesMutex);
        for (const auto& place : readPlaces (*file))
        {
            std::error_code gone;
            if (fs::is_directory (fs::symlink_status (place, gone)))
            {
                folders.insert (place);
                kept.push_back (place);
            }
        }
    }

    int removed = 0;
    for (const auto& folder : folders)
        removed += sweepLeftovers (folder, log);

    if (file)
    {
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
    }
    return removed;
}
}

namespace vesk::library::transfer::detail
{
LeftoverName leftoverName (const std::string& fileName)
{
    const std::string_view name (fileName);
    if (isTempFolderName (name, kBuildFolder))
        return LeftoverName::buildFolder;
    if (isTempFolderName (name, kRollbackFolder))
        return LeftoverName::rollbackFolder;
    if (name.ends_with (kJournal) && isCopyName (name.substr (0, name.size() - kJournal.size())))
        return LeftoverName::copyJournal;
    if (isCopyName (name))
        return LeftoverName::copy;

    // ".NAME.HEX.part", the hexadecimal salt at most 16 digits.
    if (name.size() > 1 && name.front() == '.' && name.ends_with (kPart))
    {
        const auto stem = name.substr (0, name.size() - kPart.size());
        const auto dot = stem.rfind ('.');
        if (dot != std::string_view::npos && dot > 1)
        {
            const auto salt = stem.substr (dot + 1);
            if (salt.size() <= 16 && allOf (salt, isLowerHex))
                return LeftoverName::zipPart;
        }
    }
    return LeftoverName::none;
}
}
