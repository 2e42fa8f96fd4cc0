#include "export/WholeFile.h"

#include "persist/ExclusiveRename.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::packexport
{
bool writeWholeFile (const std::string& path, std::span<const std::byte> bytes, Sync sync)
{
    // A fresh name of its own: a file or link someone left beside is never written through.
    std::string beside = path + ".XXXXXX";
    const int fd = ::mkstemp (beside.data());
    if (fd < 0)
        return false;

    bool ok = ::fchmod (fd, 0644) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();)
    {
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t> (n);
    }
    if (sync == Sync::yes)
        ok = library::transfer::syncToDrive (fd) == 0 && ok;
    // A deferred write error shows only at the close: a file that did not close is not written.
    ok = ::close (fd) == 0 && ok;
    ok = ok && std::rename (beside.c_str(), path.c_str()) == 0;
    if (! ok)
        ::unlink (beside.c_str());
    else if (sync == Sync::yes)
        library::transfer::syncFolder (std::filesystem::path (path).parent_path().string());
    return ok;
}
}
