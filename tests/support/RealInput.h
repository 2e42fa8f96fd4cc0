#pragma once

#include "tests/support/Wait.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// Pointer and keys as the window system hands them over: into the window's peer, which finds the
// component under the pointer, refuses it when it is disabled or behind a modal box, and sends
// the keys to the component that has the focus. The component must be showing in a window.
namespace realinput
{
inline juce::int64 nextTime()
{
    // Each event later than the last, so two clicks never read as a double-click.
    static juce::int64 last = 0;
    last = std::max (last + 1000, juce::Time::currentTimeMillis());
    return last;
}

// A left click at `local` (the centre when not given) inside the target; lets the messages run.
inline ::testing::AssertionResult click (juce::Component& target, std::optional<juce::Point<int>> local = std::nullopt)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return ::testing::AssertionFailure() << "not showing in a window: " << target.getName();
    const auto at = peer->getComponent().getLocalPoint (&target, local.value_or (target.getLocalBounds().getCentre())).toFloat();
    using Source = juce::MouseInputSource::InputSourceType;
    const auto t = nextTime();
    peer->handleMouseEvent (Source::mouse, at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f, t);
    peer->handleMouseEvent (Source::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
    peer->handleMouseEvent (Source::mouse, at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f, t + 60);
    if (! testwait::throughQueue())
        return ::testing::AssertionFailure() << "the queue did not run dry";
    return ::testing::AssertionSuccess();
}

// One key, with its modifiers, to the component with the focus.
inline ::testing::AssertionResult press (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return ::testing::AssertionFailure() << "no window";
    peer->handleKeyPress (key);
    if (! testwait::throughQueue())
        return ::testing::AssertionFailure() << "the queue did not run dry";
    return ::testing::AssertionSuccess();
}

// Types the text into the component with the focus, one key a character, then the key given
// (Return, Escape, Tab) when it is not 0.
inline ::testing::AssertionResult type (juce::Component& window, const juce::String& text, int key = 0)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return ::testing::AssertionFailure() << "no window";
    for (const auto c : text)
        peer->handleKeyPress (static_cast<int> (c), c);
    if (key != 0)
        peer->handleKeyPress (juce::KeyPress (key));
    if (! testwait::throughQueue())
        return ::testing::AssertionFailure() << "the queue did not run dry";
    return ::testing::AssertionSuccess();
}
}
