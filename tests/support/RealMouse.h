#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events handed to the window's peer, the road a button event from the X server takes: the
// framework finds the component under the point, sends enter, down and up to it and to its mouse
// listeners, and honours modal boxes, disabled parents and clicks a child does not take.
namespace realmouse
{
// Where a point of the component lies in its window's peer; false when it is not on screen.
inline bool peerPoint (juce::Component& target, juce::Point<int> local, juce::ComponentPeer*& peer, juce::Point<float>& at)
{
    peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;
    at = peer->getComponent().getLocalPoint (&target, local).toFloat();
    return true;
}

inline void send (juce::ComponentPeer& peer, juce::Point<float> at, juce::ModifierKeys mods)
{
    // The native layer keeps the held buttons here before it hands an event on.
    juce::ModifierKeys::currentModifiers = mods;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

// Moves the pointer to a point of the component (in its own coordinates) and presses the left
// button there. False when the component is not on screen in a window.
inline bool press (juce::Component& target, juce::Point<int> local)
{
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> at;
    if (! peerPoint (target, local, peer, at))
        return false;
    send (*peer, at, {});
    send (*peer, at, juce::ModifierKeys::leftButtonModifier);
    return true;
}

// Lets the left button go at a point of the component.
inline bool release (juce::Component& target, juce::Point<int> local)
{
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> at;
    if (! peerPoint (target, local, peer, at))
        return false;
    send (*peer, at, {});
    return true;
}

// The release goes to the same spot of the window, even when the press took the component away
// (a page that switched, a box that opened).
inline bool click (juce::Component& target, juce::Point<int> local)
{
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> at;
    if (! peerPoint (target, local, peer, at))
        return false;
    send (*peer, at, {});
    send (*peer, at, juce::ModifierKeys::leftButtonModifier);
    send (*peer, at, {});
    return true;
}

// A click in the middle of the component.
inline bool click (juce::Component& target)
{
    return click (target, target.getLocalBounds().getCentre());
}
}
