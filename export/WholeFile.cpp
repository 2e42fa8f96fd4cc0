#include "export/WholeFile.h"

#include "persist/ExclusiveRename.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::packexport
{
namespace
{
constexpr int kNameAttempts = 16;

char hexDigit (std::uint64_t v)
{
    return "0123456789abcdef"[v & 15];
}
}

int createFresh (const std::function<std::string (std::uint64_t salt)>& nameFor, std::string& path)
{
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const auto salt = (static_cast<std::uint64_t> (random()) << 32) | random();
        auto candidate = nameFor (salt);
        int fd = -1;
        do
            fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0)
        {
            path = std::move (candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

Written writeWholeFile (const std::string& path, std::span<const std::byte> bytes, Sync sync)
{
    // A fresh name of its own: a file or link someone left beside is never written through.
    std::string beside;
    const int fd = createFresh ([&path] (std::uint64_t salt)
    {
        std::string name = path + ".";
        for (int i = 0; i < 6; ++i, salt >>= 4)
            name += hexDigit (salt);
        return name;
    }, beside);
    if (fd < 0)
        return { false, errno };

    int error = 0;
    const auto failed = [&error] (bool ok)
    {
        if (! ok && error == 0)
            error = errno != 0 ? errno : EIO;
        return ! ok;
    };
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
        error = library::transfer::syncToDrive (fd);
    // A deferred write error shows only at the close: a file that did not close is not written.
    failed (::close (fd) == 0);
    if (error == 0)
        failed (std::rename (beside.c_str(), path.c_str()) == 0);
    if (error != 0)
    {
        ::unlink (beside.c_str());
        return { false, error };
    }
    if (sync == Sync::yes)
        library::transfer::syncFolder (std::filesystem::path (path).parent_path().string());
    return { true, 0 };
}
}
