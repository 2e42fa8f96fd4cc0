#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// Mouse events handed to the window's peer, the road a button event from the X server takes: the
// framework finds the component under the point, sends enter, down and up to it and to its mouse
// listeners, and honours modal boxes, disabled parents and clicks a child does not take.
namespace realmouse
{
// Sends the pointer to a point of the component (in its own coordinates) once per entry, with
// those buttons held; every event goes to the same spot of the window, even when an earlier one
// took the component away (a page that switched, a box that opened). False when the component is
// not on screen in a window.
inline bool send (juce::Component& target, juce::Point<int> local, std::initializer_list<juce::ModifierKeys> buttons)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;
    const auto at = peer->getComponent().getLocalPoint (&target, local).toFloat();
    for (const auto mods : buttons)
    {
        // The native layer keeps the held buttons here before it hands an event on.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    return true;
}

inline const juce::ModifierKeys kLeft { juce::ModifierKeys::leftButtonModifier };

// Moves the pointer there, no button held.
inline bool move (juce::Component& target, juce::Point<int> local)
{
    return send (target, local, { {} });
}

// Moves the pointer there and presses the left button.
inline bool press (juce::Component& target, juce::Point<int> local)
{
    return send (target, local, { {}, kLeft });
}

// Lets the left button go there.
inline bool release (juce::Component& target, juce::Point<int> local)
{
    return move (target, local);
}

inline bool click (juce::Component& target, juce::Point<int> local)
{
    return send (target, local, { {}, kLeft, {} });
}

// A click in the middle of the component.
inline bool click (juce::Component& target)
{
    return click (target, target.getLocalBounds().getCentre());
}
}
