#include "tests/support/WindowClose.h"

#include <X11/Xlib.h>

namespace windowclose
{
namespace
{
// The window manager's connection. It names the protocol atoms before the framework starts, as a
// running window manager has: the framework only looks them up, and a server without a window
// manager has never made them. Kept open, so the server keeps the atoms for the whole run.
struct Manager
{
    Manager() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        protocols = XInternAtom (display, "WM_PROTOCOLS", False);
        deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        ignored = XInternAtom (display, "HALCYRA_TEST_NUDGE", False);
        XSync (display, False);
    }

    Display* display = nullptr;
    Atom protocols = 0, deleteWindow = 0, ignored = 0;
};

Manager& manager()
{
    static Manager shared;
    return shared;
}

[[maybe_unused]] const auto& early = manager();

bool sendMessage (void* nativeWindow, Atom type, long data)
{
    auto& m = manager();
    if (m.display == nullptr || nativeWindow == nullptr)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = reinterpret_cast<Window> (nativeWindow);
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = data;
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent (m.display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush (m.display);
    return sent;
}
}

bool send (void* nativeWindow)
{
    return sendMessage (nativeWindow, manager().protocols, static_cast<long> (manager().deleteWindow));
}

bool nudge (void* nativeWindow)
{
    return sendMessage (nativeWindow, manager().ignored, 0);
}
}
