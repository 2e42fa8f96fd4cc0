#include "app/shell/InstanceChannel.h"
#include "app/shell/LumenfoldApplication.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace
{
struct TempFolder
{
    explicit TempFolder (const char* name) : path (fs::temp_directory_path() / (std::string (name) + "-" + std::to_string (::getpid())))
    {
        fs::remove_all (path);
        fs::create_directories (path);
    }
    ~TempFolder() { fs::remove_all (path); }
    fs::path path;
};
}

TEST (ForwardArguments, SplitsAtSpacesAndUndoesTheQuoting)
{
    struct Case
    {
        const char* text;
        Args expected;
    };
    const Case cases[] = {
        { R"("/Users/me/My Packs/a.cabpack" --open)", { "/Users/me/My Packs/a.cabpack", "--open" } },
        { R"("a \"quoted\" name" b)", { R"(a "quoted" name)", "b" } },
        { R"(C:\packs\x.cabpack \n)", { R"(C:\packs\x.cabpack)", R"(\n)" } },
        { "one  two", { "one", "two" } },
        { "  ", {} },
        { "", {} },
        { R"("")", { "" } },
        { R"(a "" b)", { "a", "", "b" } },
        { "tab\tand\nline", { "tab\tand\nline" } },
        { R"("unclosed quote here)", { "unclosed quote here" } },
        { R"(half" "way)", { "half way" } },
        { R"(\")", { R"(")" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LumenfoldApplication::forwardArguments (c.text), c.expected) << c.text;
}

TEST (ForwardArguments, JoinedArgumentsSplitBackExactly)
{
    const Args cases[] = {
        {},
        { "" },
        { "/home/me/My Packs/rig.cabpack" },
        { R"(say "hi")", "plain", "" },
        { R"(ends with \)", R"(\\)", R"(a\"b)", R"(\ lead)" },
        { "tab\there", "two  spaces", " " },
    };
    for (const auto& arguments : cases)
        EXPECT_EQ (LumenfoldApplication::forwardArguments (vesk::instance::joinArguments (arguments)), arguments)
            << vesk::instance::joinArguments (arguments);
}

TEST (SecondLaunch, TheSocketIsPrivateAndOnlyOneInstanceListens)
{
    TempFolder folder ("halcyra-socket");
    std::vector<std::string> received;
    {
        vesk::instance::Listener first (folder.path, [&] (const std::string& line) { received.push_back (line); });
        ASSERT_TRUE (first.isListening());
        struct stat st {};
        ASSERT_EQ (::lstat (vesk::instance::socketPath (folder.path).c_str(), &st), 0);
        EXPECT_TRUE (S_ISSOCK (st.st_mode));
        EXPECT_EQ (st.st_mode & 0777, 0600u);

        vesk::instance::Listener second (folder.path, [] (const std::string&) {});
        EXPECT_FALSE (second.isListening());

        EXPECT_TRUE (vesk::instance::handOver (folder.path, "\"a b.cabpack\""));
        EXPECT_TRUE (testwait::until ([&] { return ! received.empty(); }));
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0], "\"a b.cabpack\"");
    }
    // The instance that ends takes its socket with it, and nobody listens any more.
    EXPECT_FALSE (fs::exists (fs::symlink_status (vesk::instance::socketPath (folder.path))));
    EXPECT_FALSE (vesk::instance::handOver (folder.path, "x"));
}

TEST (SecondLaunch, ASocketOthersMayReachOrAFileInItsPlaceIsNotUsed)
{
    TempFolder folder ("halcyra-socket-open");
    const auto path = vesk::instance::socketPath (folder.path);

    // A listening socket that the group may write to: handing over refuses it.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, path.c_str());
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof address), 0);
    ASSERT_EQ (::listen (fd, 1), 0);
    ::chmod (path.c_str(), 0660);
    EXPECT_FALSE (vesk::instance::handOver (folder.path, "x"));
    ::close (fd);
    fs::remove (path);

    // A plain file where the socket would go is left alone.
    std::ofstream (path) << "not a socket";
    {
        vesk::instance::Listener listener (folder.path, [] (const std::string&) {});
        EXPECT_FALSE (listener.isListening());
    }
    EXPECT_TRUE (fs::is_regular_file (path));
}

TEST (SecondLaunch, ASecondLaunchOfTheApplicationHandsItsPackToTheFirstAndEnds)
{
    TempFolder home ("halcyra-second-launch");
    const auto dataFolder = home.path / ".config" / "Halcyra"; // the default data folder under this HOME
    fs::create_directories (dataFolder);

    std::vector<std::string> received;
    vesk::instance::Listener running (dataFolder, [&] (const std::string& line) { received.push_back (line); });
    ASSERT_TRUE (running.isListening());

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string_view entry (*e);
        if (! entry.starts_with ("HALCYRA_DATA_DIR=") && ! entry.starts_with ("HOME=") && ! entry.starts_with ("XDG_CONFIG_HOME=")
            && ! entry.starts_with ("DISPLAY="))
            env.emplace_back (entry);
    }
    env.push_back ("HOME=" + home.path.string());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // No display: a launch that did not hand over would fail to open its window.
    std::string pack = "packs/My \"Best\" Rig.cabpack", other = "--verbose";
    char* argv[] = { const_cast<char*> (HALCYRA_APP_PATH), pack.data(), other.data(), nullptr };
    pid_t pid = -1;
    ASSERT_EQ (::posix_spawn (&pid, HALCYRA_APP_PATH, nullptr, nullptr, argv, envp.data()), 0);

    int status = -1;
    const bool ended = testwait::until ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; });
    if (! ended || ! WIFEXITED (status))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
        FAIL() << "the second launch did not end";
    }
    EXPECT_EQ (WEXITSTATUS (status), 0);

    ASSERT_TRUE (testwait::until ([&] { return ! received.empty(); }));
    EXPECT_EQ (LumenfoldApplication::forwardArguments (received[0]), (Args { pack, other }));
    EXPECT_EQ (*LumenfoldApplication::packArgument (LumenfoldApplication::forwardArguments (received[0])), pack);
}

namespace
{
// The descriptor of this process that holds the socket listening at the path, or -1: the kernel's
// table of UNIX sockets names the socket's inode beside its path, and /proc/self/fd the inode of
// each descriptor.
int listeningDescriptor (const fs::path& path)
{
    std::ifstream table ("/proc/net/unix");
    std::string line, inode;
    std::getline (table, line);
    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, refs, protocol, flags, type, state, node, name;
        fields >> slot >> refs >> protocol >> flags >> type >> state >> node >> name;
        if (name == path.string() && state == "01")
            inode = node;
    }
    if (inode.empty())
        return -1;
    for (const auto& entry : fs::directory_iterator ("/proc/self/fd"))
    {
        std::error_code error;
        if (fs::read_symlink (entry.path(), error).string() == "socket:[" + inode + "]")
            return std::stoi (entry.path().filename().string());
    }
    return -1;
}

std::set<std::string> threadsOfThisProcess()
{
    std::set<std::string> tids;
    for (const auto& entry : fs::directory_iterator ("/proc/self/task"))
        tids.insert (entry.path().filename().string());
    return tids;
}

// Whether the thread sleeps in a poll of two descriptors with no time limit, as a listener waits
// for a connection or its wake-up: the kernel names the system call a sleeping thread is in, and
// its arguments; of a thread that runs it says "running".
bool waitsInPollForEver (const std::string& tid)
{
    std::ifstream in ("/proc/self/task/" + tid + "/syscall");
    std::string number, fds, count, limit;
    if (! (in >> number >> fds >> count >> limit) || number == "running" || std::stoul (count, nullptr, 16) != 2)
        return false;
#ifdef SYS_poll
    // The limit is an int; whether its sign reached the upper half of the register is the C library's.
    if (std::stol (number) == SYS_poll)
        return static_cast<std::int32_t> (std::stoull (limit, nullptr, 16)) == -1;
#endif
    return std::stol (number) == SYS_ppoll && std::stoull (limit, nullptr, 16) == 0;
}

// What this process writes to its standard error stream, into a file while it lives.
struct ErrorsCaught
{
    explicit ErrorsCaught (fs::path file) : path (std::move (file))
    {
        saved = ::dup (2);
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }
    ~ErrorsCaught()
    {
        ::dup2 (saved, 2);
        ::close (saved);
    }
    std::string text() const
    {
        std::ifstream in (path);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }
    fs::path path;
    int saved = -1;
};
}

// A listening socket shut down under the listener reports a hang-up on every poll; the listener
// closes it, listens on a fresh one and says so, and after a few such starts it stops listening
// instead of spinning.
TEST (SecondLaunch, AHungUpSocketIsMadeAnewAndAtLastGivenUp)
{
    TempFolder folder ("halcyra-socket-hangup");
    const auto path = vesk::instance::socketPath (folder.path);
    ErrorsCaught errors (folder.path / "errors.log"); // removed with the folder
    std::vector<std::string> received;
    // A sanitizer's runtime starts a thread of its own beside the process's first: it is up
    // before the count, so only the listener's worker is new.
    std::thread ([] {}).join();
    const auto before = threadsOfThisProcess();
    vesk::instance::Listener listener (folder.path, [&] (const std::string& line) { received.push_back (line); });
    ASSERT_TRUE (listener.isListening());
    std::vector<std::string> worker;
    for (const auto& tid : threadsOfThisProcess())
        if (before.count (tid) == 0)
            worker.push_back (tid);
    ASSERT_EQ (worker.size(), 1u);

    for (int start = 1; start <= 3; ++start)
    {
        const int fd = listeningDescriptor (path);
        ASSERT_GE (fd, 0) << start;
        ASSERT_EQ (::shutdown (fd, SHUT_RDWR), 0) << std::strerror (errno);
        const auto line = "launch " + std::to_string (start);
        ASSERT_TRUE (testwait::until ([&] { return vesk::instance::handOver (folder.path, line); })) << "no fresh socket after hang-up " << start;
        ASSERT_TRUE (testwait::until ([&] { return received.size() == static_cast<std::size_t> (start); }));
        EXPECT_EQ (received.back(), line);
        EXPECT_NE (listeningDescriptor (path), -1);
        struct stat st {};
        ASSERT_EQ (::lstat (path.c_str(), &st), 0);
        EXPECT_EQ (st.st_mode & 0777, 0600u) << "the fresh socket is as private";
    }
    EXPECT_EQ (errors.text().find ("instance: the socket reported a hang-up; it is made anew\n"), 0u) << errors.text();

    // The worker is back asleep until a connection comes, not polling the dead socket: one that
    // did would find it hung up at once, on every poll, and never sleep.
    EXPECT_TRUE (testwait::until ([&] { return waitsInPollForEver (worker[0]); })) << "the worker never sleeps in its poll";

    // A fourth hang-up: it stops listening, takes its socket file away and says why, in that order
    // on the listener's thread: the test waits for the last of them.
    ASSERT_EQ (::shutdown (listeningDescriptor (path), SHUT_RDWR), 0);
    const std::string gaveUp = "instance: the socket reported a hang-up again after 3 fresh starts; a second launch will not be handed over\n";
    ASSERT_TRUE (testwait::until ([&] { return errors.text().find (gaveUp) != std::string::npos; })) << errors.text();
    EXPECT_FALSE (listener.isListening());
    EXPECT_FALSE (fs::exists (fs::symlink_status (path)));
    EXPECT_FALSE (vesk::instance::handOver (folder.path, "x"));
}
