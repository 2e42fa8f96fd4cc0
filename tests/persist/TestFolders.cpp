#include "TestFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::library::testing
{
namespace
{
void restore (const char* name, bool had, const std::string& value)
{
    if (had)
        ::setenv (name, value.c_str(), 1);
    else
        ::unsetenv (name);
}
}

void TempFolders::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-persist-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    root = std::filesystem::canonical (pattern);
    home = root / "home";
    data = root / "data";
    std::filesystem::create_directories (home);
    std::filesystem::create_directories (data);

    if (const char* h = std::getenv ("HOME"))
    {
        hadHome = true;
        savedHome = h;
    }
    if (const char* d = std::getenv ("HALCYRA_DATA_DIR"))
    {
        hadData = true;
        savedData = d;
    }
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
}

void TempFolders::TearDown()
{
    restore ("HOME", hadHome, savedHome);
    restore ("HALCYRA_DATA_DIR", hadData, savedData);
    std::error_code ignored;
    std::filesystem::permissions (root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all (root, ignored);
}

std::string TempFolders::writeFile (const std::filesystem::path& path, const std::string& bytes) const
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path.string();
}

std::string runChild (const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return "pipe failed";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    std::vector<std::string> words { "/proc/self/exe", "--child" };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn (&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return "spawn failed";
    }

    std::string output;
    char buffer[512];
    for (;;)
    {
        const auto n = ::read (pipeEnds[0], buffer, sizeof (buffer));
        if (n > 0)
            output.append (buffer, static_cast<std::size_t> (n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close (pipeEnds[0]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return output;
}
}

int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "--child")
        return vesk::library::testing::childMain ({ argv + 2, argv + argc });

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
