#include "tests/support/InputFocus.h"

#include "tests/support/Wait.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace inputfocus
{
namespace
{
// The window manager's side: a connection of its own to the process's display.
Display* manager()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

::Window focusWindow()
{
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus (manager(), &focused, &revert);
    return focused;
}

bool viewable (::Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (manager(), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

juce::String hex (::Window window)
{
    return "0x" + juce::String::toHexString (static_cast<juce::int64> (window));
}

// Counts the window's brought-to-front calls: the framework makes one of every map notice.
struct FrontCount final : juce::ComponentListener
{
    explicit FrontCount (juce::Component& c) : component (c) { component.addComponentListener (this); }
    ~FrontCount() override { component.removeComponentListener (this); }
    void componentBroughtToFront (juce::Component&) override { ++count; }
    juce::Component& component;
    int count = 0;
};

// Every event the display sent the framework before now has been handled. A map notice sent to
// the window now comes after them, and the framework's handling of it shows. The framework reads
// its connection only when new bytes arrive on it, while a round trip of its own can take a
// notice into its queue before that: so a notice goes out at every look until one is seen.
bool takenIn (juce::ComponentPeer& peer, ::Window window)
{
    FrontCount fronts (peer.getComponent());
    return testwait::until ([&fronts, window]
    {
        if (fronts.count > 0)
            return true;
        XEvent notice {};
        notice.xmap.type = MapNotify;
        notice.xmap.event = window;
        notice.xmap.window = window;
        XSendEvent (manager(), window, False, NoEventMask, &notice);
        XFlush (manager());
        return false;
    });
}
}

::testing::AssertionResult hold (juce::Component& inWindow)
{
    if (std::getenv ("HALCYRA_OWN_DISPLAY") == nullptr)
        return ::testing::AssertionFailure() << "the display is shared: link the test's program as one that types (FOCUS)";
    if (manager() == nullptr)
        return ::testing::AssertionFailure() << "no display";
    auto* peer = inWindow.getPeer();
    if (peer == nullptr || ! inWindow.isShowing())
        return ::testing::AssertionFailure() << "not showing in a window: " << inWindow.getName();
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());

    // The framework's map request goes out on its own connection.
    if (! testwait::until ([window] { return viewable (window); }))
        return ::testing::AssertionFailure() << "the window " << hex (window) << " is not on the screen";
    if (focusWindow() != window)
    {
        XSetInputFocus (manager(), window, RevertToParent, CurrentTime);
        XSync (manager(), False);
    }
    if (const auto focused = focusWindow(); focused != window)
        return ::testing::AssertionFailure() << "the display's input focus is on " << hex (focused) << ", not on the window " << hex (window);
    if (! takenIn (*peer, window))
        return ::testing::AssertionFailure() << "the framework did not take in the display's focus events";
    if (! peer->isFocused())
        return ::testing::AssertionFailure() << "the framework does not see its window focused";
    return ::testing::AssertionSuccess();
}
}
