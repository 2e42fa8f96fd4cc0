#pragma once

#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testchild
{
// Starts this test binary again as "<exe> --child arguments...", its standard output on a pipe
// whose reading end goes into output. The environment is this one, each extra "NAME=value"
// replacing the variable of its name. Returns the child's pid, or -1.
inline int spawnSelf (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, int& output)
{
    int ends[2];
    if (::pipe (ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, ends[0]);

    std::vector<std::string> words { "/proc/self/exe", "--child" };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    std::vector<std::string> environment (extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            replaced = replaced || extra.rfind (name, 0) == 0;
        if (! replaced)
            environment.push_back (entry);
    }
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn (&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);
    if (spawned != 0)
    {
        ::close (ends[0]);
        return -1;
    }
    output = ends[0];
    return child;
}
}
