#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A hand on the display server's own mouse: a second connection that moves the pointer and
// presses its buttons through the server's test extension, so the application gets the events a
// person's clicks make, stamped and queued by the server, even while its message thread is busy.
namespace xhand
{
class Hand final
{
public:
    Hand();
    ~Hand();

    // False when no display or no test extension answered.
    bool ready() const noexcept { return display != nullptr; }

    // Moves the pointer to a point of the screen and, when the window there is the one `window`
    // is in, presses the left button and lets it go; returns once the server has made the events
    // and queued them for that window. False, with no press, when another window was there.
    bool click (juce::Component& window, juce::Point<int> screen);

    // Types the text, one key a character, the server making each key `msPerKey` after the one
    // before, into the window that holds the display's input focus. Returns once the requests are
    // sent, the keys still to come; false, with no key sent, for a character with no key of its own
    // (one that needs Shift).
    bool type (const juce::String& text, int msPerKey);

    // Returns once the server has made every event asked for before.
    void settle();

    // Whether the server shows the component's window (mapped and viewable).
    bool shows (juce::Component& component) const;

private:
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Hand)
};

// The centre on screen of the component's child button with this text, or none.
std::optional<juce::Point<int>> buttonCentre (juce::Component& parent, const juce::String& text);
}
