#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A left click at the middle of target, given to the window it shows in as the system gives one:
// the framework finds the component under the pointer itself, so a parent that lets clicks
// through or a sibling on top is met as a user meets it. The target must be showing.
inline bool clickThroughPeer (juce::Component& target)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure, Source::defaultOrientation, now);
    peer->handleMouseEvent (Source::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier, Source::defaultPressure,
                            Source::defaultOrientation, now + 1);
    peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure, Source::defaultOrientation, now + 60);
    return true;
}
