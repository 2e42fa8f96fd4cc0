#include "tests/support/XHand.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

void Hand::click (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    // The server answers only after it has handled every request before: the events are made.
    XSync (d, False);
}

bool Hand::shows (juce::Component& component) const
{
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    XWindowAttributes attributes {};
    const auto window = reinterpret_cast<Window> (peer->getNativeHandle());
    return XGetWindowAttributes (asDisplay (display), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<juce::Point<int>> buttonCentre (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button->getScreenBounds().getCentre();
    return std::nullopt;
}
}
