#include "app/shell/InstanceChannel.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::instance
{
namespace
{
constexpr std::string_view kSocketName = "instance.sock";
constexpr std::array<char, 4> kMagic { 'H', 'C', 'Y', '1' };
constexpr char kReceived = 'k';
constexpr std::uint32_t kMaxCommandLine = 1u << 20; // a command line beyond 1 MiB is no launch
constexpr int kPeerTimeoutMs = 3000;                // a peer that stalls longer is dropped
constexpr int kMostFreshStarts = 3;                 // a socket that keeps failing is given up then
constexpr int kOutOfDescriptorsPauseMs = 200;       // the waiting connection stays queued meanwhile

void logLine (const std::string& text)
{
    std::cerr << "instance: " << text << '\n';
}

bool makeAddress (const std::filesystem::path& path, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto& text = path.native();
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy (address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// The socket file must be a socket of this user that nobody else may connect to.
bool ownSocket (const std::filesystem::path& path, struct stat* out = nullptr)
{
    struct stat st {};
    if (::lstat (path.c_str(), &st) != 0)
        return false;
    if (out != nullptr)
        *out = st;
    return S_ISSOCK (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool peerIsThisUser (int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

bool waitFor (int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    int ready = 0;
    do
        ready = ::poll (&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & events) != 0;
}

// Moves all of `size` bytes with `step` (send or receive) while the peer keeps up.
template <typename Step>
bool moveAll (int fd, short events, std::size_t size, Step step)
{
    std::size_t done = 0;
    while (done < size)
    {
        if (! waitFor (fd, events, kPeerTimeoutMs))
            return false;
        const auto moved = step (done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += static_cast<std::size_t> (moved);
    }
    return true;
}

bool sendAll (int fd, const char* data, std::size_t size)
{
    return moveAll (fd, POLLOUT, size, [&] (std::size_t done) { return ::send (fd, data + done, size - done, MSG_NOSIGNAL); });
}

bool receiveAll (int fd, char* data, std::size_t size)
{
    return moveAll (fd, POLLIN, size, [&] (std::size_t done) { return ::recv (fd, data + done, size - done, 0); });
}

struct Fd
{
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close (fd); }
};

// Connects to a listener at the path; -1 when none answers.
int connectTo (const std::filesystem::path& path)
{
    sockaddr_un address {};
    if (! makeAddress (path, address))
        return -1;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof address) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

// A socket listening at the path, its file's inode in `inode`; -1 when none can be made there (the
// reason goes to the log).
int listenAt (const std::filesystem::path& path, unsigned long long& inode)
{
    sockaddr_un address {};
    if (! makeAddress (path, address))
    {
        logLine ("the data folder's path is too long for a socket; a second launch will not be handed over");
        return -1;
    }

    struct stat existing {};
    if (::lstat (path.c_str(), &existing) == 0)
    {
        if (! ownSocket (path))
        {
            logLine (path.string() + " is not this user's own socket; a second launch will not be handed over");
            return -1;
        }
        if (const int other = connectTo (path); other >= 0)
        {
            ::close (other);
            logLine ("another instance already listens in this data folder");
            return -1;
        }
        ::unlink (path.c_str()); // left behind by an instance that ended without removing it
    }

    Fd socket { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
    // On Linux the socket file takes the mode of the unbound socket, so nobody else can ever connect.
    if (socket.fd < 0 || ::fchmod (socket.fd, S_IRUSR | S_IWUSR) != 0
        || ::bind (socket.fd, reinterpret_cast<const sockaddr*> (&address), sizeof address) != 0)
    {
        logLine (std::string ("the socket could not be made: ") + std::strerror (errno));
        return -1;
    }

    struct stat bound {};
    if (::chmod (path.c_str(), S_IRUSR | S_IWUSR) != 0 || ! ownSocket (path, &bound) || ::listen (socket.fd, 8) != 0)
    {
        logLine (std::string ("the socket could not be made ready: ") + std::strerror (errno));
        ::unlink (path.c_str());
        return -1;
    }
    inode = static_cast<unsigned long long> (bound.st_ino);
    return std::exchange (socket.fd, -1);
}
}

std::string joinArguments (const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& argument : arguments)
    {
        if (! line.empty())
            line += ' ';

        // Quote the whole argument, but close the quote before a trailing run of backslashes: a
        // backslash right before a closing quote would read as a literal quote.
        auto end = argument.size();
        while (end > 0 && argument[end - 1] == '\\')
            --end;

        line += '"';
        for (std::size_t i = 0; i < end; ++i)
        {
            if (argument[i] == '"')
                line += '\\';
            line += argument[i];
        }
        line += '"';
        line.append (argument, end, std::string::npos);
    }
    return line;
}

std::filesystem::path socketPath (const std::filesystem::path& dataFolder)
{
    return dataFolder / kSocketName;
}

bool handOver (const std::filesystem::path& dataFolder, const std::string& commandLine)
{
    const auto path = socketPath (dataFolder);
    if (commandLine.size() > kMaxCommandLine || ! ownSocket (path))
        return false;

    Fd connection { connectTo (path) };
    if (connection.fd < 0 || ! peerIsThisUser (connection.fd))
        return false;

    std::array<char, 8> header {};
    std::memcpy (header.data(), kMagic.data(), kMagic.size());
    const auto size = static_cast<std::uint32_t> (commandLine.size());
    for (int i = 0; i < 4; ++i)
        header[static_cast<std::size_t> (4 + i)] = static_cast<char> ((size >> (8 * i)) & 0xff);

    char answer = 0;
    return sendAll (connection.fd, header.data(), header.size())
        && sendAll (connection.fd, commandLine.data(), commandLine.size())
        && receiveAll (connection.fd, &answer, 1)
        && answer == kReceived;
}

Listener::Listener (std::filesystem::path dataFolder, std::function<void (const std::string&)> onCommandLine)
    : path (socketPath (dataFolder)),
      deliver (std::make_shared<std::function<void (const std::string&)>> (std::move (onCommandLine))),
      alive (std::make_shared<bool> (true))
{
    int pipeFds[2] = { -1, -1 };
    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        logLine (std::string ("the socket could not be made ready: ") + std::strerror (errno));
        return;
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    const int fd = listenAt (path, boundInode);
    if (fd < 0)
        return;
    listenFd = fd;
    worker = std::thread ([this] { serve(); });
}

Listener::~Listener()
{
    *alive = false;
    if (worker.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (wakeWrite, &wake, 1);
        worker.join();
    }
    const int listening = listenFd.exchange (-1);
    for (int fd : { listening, wakeRead, wakeWrite })
        if (fd >= 0)
            ::close (fd);
    if (listening >= 0)
        removeOwnFile();
}

void Listener::removeOwnFile()
{
    // Only the file this instance made: a newer instance may have put its own there.
    struct stat st {};
    if (::lstat (path.c_str(), &st) == 0 && static_cast<unsigned long long> (st.st_ino) == boundInode)
        ::unlink (path.c_str());
}

bool Listener::wokenWithin (int timeoutMs) const
{
    return waitFor (wakeRead, POLLIN, timeoutMs);
}

bool Listener::listenAgain (const std::string& what)
{
    ::close (listenFd.exchange (-1));
    removeOwnFile();
    if (++freshStarts > kMostFreshStarts)
    {
        logLine ("the socket reported " + what + " again after " + std::to_string (kMostFreshStarts)
                 + " fresh starts; a second launch will not be handed over");
        return false;
    }
    logLine ("the socket reported " + what + "; it is made anew");
    const int fd = listenAt (path, boundInode);
    if (fd < 0)
        return false;
    listenFd = fd;
    return true;
}

void Listener::serve()
{
    for (;;)
    {
        const int fd = listenFd.load();
        std::array<pollfd, 2> watched { pollfd { fd, POLLIN, 0 }, pollfd { wakeRead, POLLIN, 0 } };
        if (::poll (watched.data(), watched.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;

        // A socket in error or hung up reports so at once on every poll: polled again it would
        // spin, so it is closed and a fresh one takes its place.
        if (const auto events = watched[0].revents; (events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        {
            if (! listenAgain ((events & POLLERR) != 0 ? "an error" : (events & POLLHUP) != 0 ? "a hang-up" : "a closed descriptor"))
                return;
            continue;
        }
        if ((watched[0].revents & POLLIN) == 0)
            continue;

        Fd connection { ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC) };
        if (connection.fd >= 0)
        {
            receive (connection.fd);
            continue;
        }
        switch (errno)
        {
            // That one connection went wrong, or there was none after all.
            case EINTR:
            case EAGAIN:
            case ECONNABORTED:
            case EPROTO:
            case EPERM:
                break;
            // The connection stays queued and the socket readable until a descriptor is free.
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                if (wokenWithin (kOutOfDescriptorsPauseMs))
                    return;
                break;
            default:
                if (! listenAgain (std::string ("\"") + std::strerror (errno) + "\" on accepting"))
                    return;
                break;
        }
    }
}

void Listener::receive (int connection)
{
    if (! peerIsThisUser (connection))
        return;

    std::array<char, 8> header {};
    if (! receiveAll (connection, header.data(), header.size())
        || std::memcmp (header.data(), kMagic.data(), kMagic.size()) != 0)
        return;

    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t> (static_cast<unsigned char> (header[static_cast<std::size_t> (4 + i)])) << (8 * i);
    if (size > kMaxCommandLine)
        return;

    std::string commandLine (size, '\0');
    if (! receiveAll (connection, commandLine.data(), commandLine.size()))
        return;

    juce::MessageManager::callAsync ([flag = alive, handler = deliver, commandLine]
    {
        if (*flag && *handler)
            (*handler) (commandLine);
    });
    sendAll (connection, &kReceived, 1);
}
}
