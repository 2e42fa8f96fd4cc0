#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The display's input focus, as a window manager hands it to the window the user presses on.
//
// A component takes the keyboard focus only while its window holds the display's input focus;
// when it does not, the framework asks the display for it, and the display's answer (a focus-in
// event) waits in the framework's queue until the next bytes arrive on its connection. Taken in
// after a click, that focus-in gives the keyboard focus to the window's own component or to the
// one focused before, away from the field just clicked. So a test that types first makes its
// window hold the input focus, with every focus change the display sent taken in; the click that
// follows is then the last word on the keyboard focus.
namespace inputfocus
{
// The component's window on the screen, holding the display's input focus, and the framework
// having taken in every focus change the display sent it; the failure says which of them is not.
// Message thread; needs the process's own display (a window test that types runs on one).
::testing::AssertionResult hold (juce::Component& inWindow);
}
