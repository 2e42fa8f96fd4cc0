#include "app/shell/InstanceChannel.h"
#include "app/shell/LumenfoldApplication.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
