#include "tests/support/OwnDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace owndisplay
{
namespace
{
constexpr const char* kOwner = "HALCYRA_OWN_DISPLAY";

pid_t server = -1;
Display* names = nullptr;

// Xvfb writes the number of the display it took to the descriptor given, once it accepts
// connections; the pipe reads end of file when it exits first.
std::string readDisplayNumber (int fd)
{
    std::string number;
    char c = 0;
    for (;;)
    {
        const auto got = ::read (fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            return number;
        number += c;
    }
}
}

bool start (std::string& why)
{
    if (std::getenv (kOwner) != nullptr)
        return true;

    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        why = "no pipe for the display's number";
        return false;
    }
    const pid_t parent = ::getpid();
    server = ::fork();
    if (server < 0)
    {
        why = "could not start Xvfb";
        return false;
    }
    if (server == 0)
    {
        // A test that crashes takes its display with it.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit (1);
        const int written = ::dup (ends[1]); // without close-on-exec
        const int quiet = ::open ("/dev/null", O_WRONLY);
        ::dup2 (quiet, STDOUT_FILENO);
        ::dup2 (quiet, STDERR_FILENO);
        const auto fd = std::to_string (written);
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
                  static_cast<char*> (nullptr));
        ::_exit (127);
    }
    ::close (ends[1]);
    const auto number = readDisplayNumber (ends[0]);
    ::close (ends[0]);
    if (number.empty())
    {
        ::waitpid (server, nullptr, 0);
        server = -1;
        why = "Xvfb did not start (is it installed?)";
        return false;
    }
    const auto display = ":" + number;
    ::setenv ("DISPLAY", display.c_str(), 1);
    ::setenv (kOwner, display.c_str(), 1);

    // A display with a window manager has these; the framework only looks them up, and asks
    // for window properties by them. Kept open, so the server keeps them.
    names = XOpenDisplay (display.c_str());
    if (names == nullptr)
    {
        stop();
        why = "could not open the display " + display;
        return false;
    }
    for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (names, atom, False);
    XSync (names, False);
    return true;
}

void stop()
{
    if (names != nullptr)
        XCloseDisplay (names);
    names = nullptr;
    if (server > 0)
    {
        // Asked to end, the server closes down; one that has not within five seconds is ended, so
        // that a test's end never waits on its display.
        ::kill (server, SIGTERM);
        for (int waited = 0; ::waitpid (server, nullptr, WNOHANG) == 0; waited += 10)
        {
            if (waited >= 5000)
            {
                ::kill (server, SIGKILL);
                ::waitpid (server, nullptr, 0);
                break;
            }
            ::usleep (10000);
        }
    }
    server = -1;
}
}
