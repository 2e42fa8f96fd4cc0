#include "export/WholeFile.h"

#include "persist/ExclusiveRename.h"
#include "persist/Leftovers.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace vesk::packexport
{
Written writeWholeFile (const std::string& path, std::span<const std::byte> bytes, Sync sync)
{
    namespace transfer = library::transfer;
    const auto folder = std::filesystem::path (path).parent_path();
    // A file in the user's folder: the next start sweeps that folder for what a kill left there.
    if (sync == Sync::yes)
        transfer::rememberWorkPlace (folder.empty() ? std::filesystem::path (".") : folder);

    // A fresh name of its own, marked as the app's work: a file or link someone left beside is
    // never written through, and what a kill leaves is swept.
    int made = 0;
    auto work = transfer::makeWork (transfer::WorkKind::wholeFile, path, made);
    if (! work)
        return { false, made };

    int error = 0;
    const auto failed = [&error] (bool ok)
    {
        if (! ok && error == 0)
            error = errno != 0 ? errno : EIO;
        return ! ok;
    };
    // Written through a second descriptor whose close tells a deferred write error; the first
    // keeps the work's lock until the file stands at its name.
    const int fd = ::dup (work->handle.descriptor());
    failed (fd >= 0);
    for (std::size_t done = 0; error == 0 && done < bytes.size();)
    {
        errno = 0;
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (! failed (n > 0))
            done += static_cast<std::size_t> (n);
    }
    if (sync == Sync::yes && error == 0)
        error = transfer::syncToDrive (fd);
    if (fd >= 0)
        failed (::close (fd) == 0);
    if (error == 0)
        failed (std::rename (work->path.c_str(), path.c_str()) == 0);
    if (error != 0)
    {
        ::unlink (work->path.c_str());
        return { false, error };
    }
    transfer::endWork (transfer::WorkKind::wholeFile, work->handle, path);
    work->handle.close();
    if (sync == Sync::yes)
        transfer::syncFolder (folder.string());
    return { true, 0 };
}
}
