/*
 * Runs a jackd process on the dummy backend and drives it through JACK's command-line tools. The
 * constructor takes a per-user file lock, sets the environment that clients and child processes
 * read, then starts the server, so clients have to be opened after it. spawn does the fork and
 * exec for the long-lived server and the short tools alike; runToSuccess also waits for a tool and
 * checks its exit status.
 */
#include "tests/audio/JackServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
pid_t spawn (const std::vector<std::string>& args, bool quiet, bool dieWithParent)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (dieWithParent)
        prctl (PR_SET_PDEATHSIG, SIGTERM);
    if (quiet)
    {
        freopen ("/dev/null", "w", stdout);
        freopen ("/dev/null", "w", stderr);
    }
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    execvp (argv[0], argv.data());
    _exit (127);
}

bool runToSuccess (const std::vector<std::string>& args)
{
    const pid_t child = spawn (args, true, true);
    int status = 0;
    return child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
}

JackServer::JackServer() : serverName ("halcyra-test-" + std::to_string (getpid()))
{
    // Servers started and stopped side by side share JACK's one shared-memory registry, and a
    // client of one then fails to attach now and then: one server at a time per user.
    const std::string lockPath = std::string ("/tmp/halcyra-jack-") + std::to_string (getuid()) + ".lock";
    // O_CLOEXEC keeps the descriptor out of jackd, which would otherwise go on holding the lock
    // after this process closed its own.
    lockFd = open (lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd >= 0)
        flock (lockFd, LOCK_EX);
    setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    start (48000);
}

bool JackServer::start (int rate)
{
    ready = false;
    pid = spawn ({ "jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r", std::to_string (rate), "-p", "256", "-C", "4", "-P", "4" },
                 true, true);
    // Asked until it answers or its process ends; the deadline only ends a server that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (pid > 0 && ! ready && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        ready = runToSuccess ({ "jack_lsp", "-s", serverName });
        // A server that exited is reaped here, and pid -1 ends the loop at once; one that hangs
        // past the deadline keeps its pid, so stop can still end it.
        if (int status = 0; ! ready && waitpid (pid, &status, WNOHANG) == pid)
            pid = -1;
    }
    return ready;
}

bool JackServer::restartAt (int rate)
{
    stop();
    return start (rate);
}

JackServer::~JackServer()
{
    // The server goes first: closing the descriptor lets the next waiting process start its own,
    // which must not happen while this jackd still runs.
    stop();
    if (lockFd >= 0)
        close (lockFd);
}

void JackServer::stop()
{
    ready = false;
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    // Up to 100 checks 20 ms apart give the server about 2 s to quit before SIGKILL.
    for (int i = 0; i < 100; ++i)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    pid = -1;
}

bool JackServer::connect (const std::string& from, const std::string& to) const
{
    return runToSuccess ({ "jack_connect", "-s", serverName, from, to });
}
