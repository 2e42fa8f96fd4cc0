/*
 * Checks which command-line argument is taken as a pack, and how the real binary starts with a
 * usable data folder and with a relative one. The process tests spawn the binary with its own
 * HALCYRA_DATA_DIR and its stderr sent to a file, then poll that file and the X window tree, the
 * signs of progress visible from outside. AppProcess owns the child and ends it when it goes out
 * of scope, so a failed check does not leave it running.
 */
#include "app/shell/LumenfoldApplication.h"
#include "tests/support/Gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
namespace fs = std::filesystem;

TEST (Shell, OpensOnlyTheFirstCabpackArgument)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* expected; // null: none
    };
    // The suffix counts in either case, but only at the very end and with a name before it:
    // "/dir/.cabpack" is nothing but the suffix and is passed over. Of several matches the first
    // wins.
    const Case cases[] = {
        { { "/a/pack.zip", "/b/PACK.CABPACK" }, "/b/PACK.CABPACK" },
        { { ".cabpack" }, nullptr },
        { { "/dir/.cabpack" }, nullptr },
        { { "a.cabpack", "b.cabpack" }, "a.cabpack" },
        { { "C:\\packs\\x.CabPack" }, "C:\\packs\\x.CabPack" },
        { { "x.cabpack.wav", "song.wav" }, nullptr },
        { {}, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto* found = LumenfoldApplication::packArgument (c.arguments);
        if (c.expected == nullptr)
        {
            EXPECT_EQ (found, nullptr);
            continue;
        }
        ASSERT_NE (found, nullptr) << c.expected;
        EXPECT_EQ (*found, c.expected);
    }
}

namespace
{
// Looks again and again at what another process does until `seen` holds; true once it did. The
// bound of 20 s only ends a test whose process never gets there.
template <typename Seen>
bool eventually (Seen&& seen)
{
    for (int look = 0; look < 200; ++look)
    {
        if (seen())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    // One more look after the last sleep, so that something which came true during it still
    // counts.
    return seen();
}

// The application binary run as a user runs it, with its own data folder.
class AppProcess
{
public:
    AppProcess (const std::string& dataDir, const fs::path& errorLog)
    {
        // An inherited HALCYRA_DATA_DIR is left out before the test's own is added; with two
        // entries of that name, which one the child reads would depend on how it looks them up.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view (*e).rfind ("HALCYRA_DATA_DIR=", 0) != 0)
                env.emplace_back (*e);
        env.push_back ("HALCYRA_DATA_DIR=" + dataDir);
        // These pointers lead into the strings of env, so env must be complete before they are
        // taken: a later push_back could move the strings. The list ends with the null pointer
        // that posix_spawn expects.
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Descriptor 2 is the child's stderr. It is opened as part of the spawn, so the output is
        // caught from the program's first line on.
        posix_spawn_file_actions_addopen (&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = { const_cast<char*> (HALCYRA_APP_PATH), nullptr };
        if (posix_spawn (&pid, HALCYRA_APP_PATH, &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~AppProcess()
    {
        // stop does not check pid itself, and kill with -1 would signal every process this user
        // may signal. A child that never started or was already stopped must therefore be left
        // out.
        if (pid > 0)
            stop();
    }

    // Quits as a user's Ctrl-C does; returns the exit status.
    int stop()
    {
        ::kill (pid, SIGINT);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has
        // ended, which also reaps it.
        const bool ended = eventually ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; });
        // SIGKILL cannot be caught, so the blocking wait after it returns; the caller still gets
        // -1, because the child did not quit when asked.
        if (! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
        pid = -1;
        // This is the raw status from waitpid, not the exit code: 0 means a normal exit with code
        // 0, while an exit code of 1 would arrive as 256.
        return ended ? status : -1;
    }

    pid_t pid = -1;
};

// Gives what the command printed on stdout, or "" when it could not be started, which callers then
// see as no match.
std::string run (const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[4096];
        while (std::fgets (buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose (pipe);
    }
    return out;
}

// The geometry line of the top-level window that this process shows under the title, or "".
std::string windowOf (pid_t pid, const std::string& title)
{
    std::istringstream tree (run ("xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline (tree, line);)
    {
        // The quotes belong to the search, so "Halcyra" does not match a window titled "Marrowfen
        // Halcyra".
        if (line.find ("\"" + title + "\"") == std::string::npos)
            continue;
        std::istringstream fields (line);
        std::string id;
        fields >> id;
        // Another running copy could show the same title, so the window's own process id has to
        // name this child.
        if (run ("xprop -id " + id + " _NET_WM_PID 2>/dev/null").find ("= " + std::to_string (pid)) != std::string::npos)
            return line;
    }
    return {};
}

std::string readAll (const fs::path& file)
{
    std::ifstream in (file);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

fs::path freshFolder (const char* name)
{
    auto folder = fs::temp_directory_path() / (std::string (name) + "-" + std::to_string (::getpid()));
    fs::remove_all (folder);
    fs::create_directories (folder);
    return folder;
}
}

TEST (Shell, StartsWithTheMainWindowAndTheDefaultLibrary)
{
    ASSERT_TRUE (displayPresent());

    const auto folder = freshFolder ("halcyra-shell");
    const auto data = folder / "data";
    // A user who switched the daily check off: the test reaches no network.
    fs::create_directories (data);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the app starts.
    std::ofstream (data / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<PROPERTIES><VALUE name=\"updateAutoCheck\" val=\"0\"/></PROPERTIES>\n";
    AppProcess app (data.string(), folder / "stderr.txt");
    ASSERT_GT (app.pid, 0);

    // The native window exists before the main component has sized it: wait for its final size.
    std::string window;
    const bool sized = eventually ([&]
    {
        window = windowOf (app.pid, "Marrowfen Halcyra");
        return window.find ("1280x880") != std::string::npos;
    });
    ASSERT_FALSE (window.empty()) << readAll (folder / "stderr.txt");
    EXPECT_TRUE (sized) << window;

    EXPECT_EQ (app.stop(), 0);
    EXPECT_TRUE (fs::is_regular_file (data / "library.db"));
    EXPECT_NE (readAll (data / "settings.xml").find ("updateAutoCheck"), std::string::npos);
    fs::remove_all (folder);
}

TEST (Shell, RefusesARelativeDataFolderWithoutMakingIt)
{
    ASSERT_TRUE (displayPresent());

    const auto folder = freshFolder ("halcyra-refusal");
    const auto previous = fs::current_path();
    // The child inherits the working folder at the moment it is spawned. Changing it just around
    // the spawn makes "rel/x" point into the test's own folder, where the last check can see
    // whether "rel" was made.
    fs::current_path (folder);
    AppProcess app ("rel/x", folder / "stderr.txt");
    fs::current_path (previous);
    ASSERT_GT (app.pid, 0);

    const std::string expected = "The data folder could not be used: HALCYRA_DATA_DIR gives a relative path; "
                                 "it needs the folder's full path.\n\nrel/x\n";
    std::string printed;
    EXPECT_TRUE (eventually ([&]
    {
        printed = readAll (folder / "stderr.txt");
        return printed.find (expected) != std::string::npos;
    })) << printed;
    // The refusal's box shows once the start has ended: a main window made by the start would be
    // there by then.
    EXPECT_TRUE (eventually ([&] { return ! windowOf (app.pid, "Halcyra").empty(); })) << "the refusal's box did not show";
    EXPECT_TRUE (windowOf (app.pid, "Marrowfen Halcyra").empty());
    app.stop();
    EXPECT_FALSE (fs::exists (folder / "rel"));
    fs::remove_all (folder);
}
