#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events handed to the window's peer, the road a button event from the X server takes: the
// framework finds the component under the point, sends enter, down and up to it and to its mouse
// listeners, and honours modal boxes, disabled parents and clicks a child does not take.
namespace realmouse
{
// Presses the left button at a point of the component (in its own coordinates) and lets go.
// False when the component is not on screen in a window.
inline bool click (juce::Component& target, juce::Point<int> local)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;
    const auto at = peer->getComponent().getLocalPoint (&target, local).toFloat();
    const auto send = [peer, at] (juce::ModifierKeys mods)
    {
        // The native layer keeps the held buttons here before it hands an event on.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
    return true;
}

// A click in the middle of the component.
inline bool click (juce::Component& target)
{
    return click (target, target.getLocalBounds().getCentre());
}
}
