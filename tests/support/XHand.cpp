/*
 * Drives the X server's pointer and keyboard through the XTest extension, on a connection of its
 * own kept in an untyped pointer. That pointer is set only once the extension has answered, so a
 * null one makes the calls return false or do nothing. Requests are handled in the order sent, so
 * a click made after typing waits until the delayed keys are out.
 */
#include "tests/support/XHand.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace xhand
{
namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}
}

Hand::Hand()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (XTestQueryExtension (d, &event, &error, &major, &minor) == False)
    {
        // The field is still null here, so the destructor would not close this connection.
        XCloseDisplay (d);
        return;
    }
    display = d;
}

Hand::~Hand()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool Hand::click (juce::Component& window, juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    auto* peer = window.getPeer();
    if (d == nullptr || peer == nullptr)
        return false;
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    XSync (d, False);
    // With no window manager the windows are the root's own children.
    Window root = 0, under = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // The child window is 0 when the pointer is over the bare root.
    if (XQueryPointer (d, DefaultRootWindow (d), &root, &under, &rootX, &rootY, &x, &y, &mask) == False
        || under != reinterpret_cast<Window> (peer->getNativeHandle()))
        return false;
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    // The server answers only after it has handled every request before: the events are made.
    XSync (d, False);
    return true;
}

bool Hand::type (const juce::String& text, int msPerKey)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return false;
    std::vector<KeyCode> keys;
    for (const auto c : text)
    {
        // A Latin-1 character's key symbol is its code.
        const auto symbol = static_cast<KeySym> (c);
        const auto key = XKeysymToKeycode (d, symbol);
        // The symbol must be the key's unshifted one: "A" finds the key of "a", whose first symbol
        // is "a", so it is refused. Keys are gathered before sending, so a refusal leaves nothing
        // half typed.
        if (key == 0 || XkbKeycodeToKeysym (d, key, 0, 0) != symbol)
            return false;
        keys.push_back (key);
    }
    bool first = true;
    for (const auto key : keys)
    {
        // The delay holds the server's handling of this hand's requests only, not its other clients.
        XTestFakeKeyEvent (d, key, True, first ? CurrentTime : static_cast<unsigned long> (msPerKey));
        XTestFakeKeyEvent (d, key, False, CurrentTime);
        first = false;
    }
    // XSync here would block until the delays had run: with 3 keys at 50 ms, about 100 ms.
    XFlush (d);
    return true;
}

void Hand::settle()
{
    if (display != nullptr)
        XSync (asDisplay (display), False);
}

bool Hand::shows (juce::Component& component) const
{
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    XWindowAttributes attributes {};
    const auto window = reinterpret_cast<Window> (peer->getNativeHandle());
    // A mapped window with an unmapped ancestor is not viewable, so it counts as not shown.
    return XGetWindowAttributes (asDisplay (display), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<juce::Point<int>> buttonCentre (juce::Component& parent, const juce::String& text)
{
    // Looks at direct children only, and the first match wins.
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button->getScreenBounds().getCentre();
    return std::nullopt;
}
}
