#pragma once

#include "tests/support/InputFocus.h"
#include "tests/support/RealMouse.h"
#include "tests/support/Wait.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Pointer and keys as the window system hands them over: into the window's peer, which finds the
// component under the pointer, refuses it when it is disabled or behind a modal box, and sends
// the keys to the component that has the focus. The component must be showing in a window.
namespace realinput
{
// A left click at the target's centre, through the window's peer; lets the messages run.
inline ::testing::AssertionResult click (juce::Component& target)
{
    // Two clicks on one spot within the double-click time would be read as one double-click.
    static juce::uint32 last = 0;
    while (juce::Time::getMillisecondCounter() - last < 600)
        testwait::throughQueue();
    if (! realmouse::click (target))
        return ::testing::AssertionFailure() << "not showing in a window: " << target.getName();
    last = juce::Time::getMillisecondCounter();
    if (! testwait::throughQueue())
        return ::testing::AssertionFailure() << "the queue did not run dry";
    return ::testing::AssertionSuccess();
}

// A click into a field to type there: the window holds the display's input focus first, as a
// window manager gives it to the window the user presses on, so the click settles the keyboard
// focus; true when the target, or what the click opened in it, then has it.
inline ::testing::AssertionResult clickToType (juce::Component& target)
{
    if (auto held = inputfocus::hold (target); ! held)
        return held;
    if (auto clicked = click (target); ! clicked)
        return clicked;
    if (! target.hasKeyboardFocus (true))
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return ::testing::AssertionFailure() << "the click left the keyboard focus on "
                                             << (focused != nullptr ? typeid (*focused).name() : "nothing") << ", not on " << typeid (target).name();
    }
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
// (Return, Escape, Tab) when it is not 0. At a user's pace: what each key changed (a field
// tells of its new text through the queue) is delivered before the next key.
inline ::testing::AssertionResult type (juce::Component& window, const juce::String& text, int key = 0)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return ::testing::AssertionFailure() << "no window";
    for (const auto c : text)
    {
        peer->handleKeyPress (static_cast<int> (c), c);
        if (! testwait::throughQueue())
            return ::testing::AssertionFailure() << "the queue did not run dry after " << juce::String::charToString (c);
    }
    if (key != 0)
        peer->handleKeyPress (juce::KeyPress (key));
    if (! testwait::throughQueue())
        return ::testing::AssertionFailure() << "the queue did not run dry";
    return ::testing::AssertionSuccess();
}
}
