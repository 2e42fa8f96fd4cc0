#pragma once

#include "kit/appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit::chrome
{
// A text button drawn as bare tracked text, optionally led by a dimmed prefix and shortened with
// "..." to its width. Message thread.
class FlatItem : public juce::TextButton
{
public:
    explicit FlatItem (const ChromeTheme& theme, float fontHeight = 12.0f, bool fit = false);

    void setPrefix (const juce::String& text);
    const juce::String& prefix() const noexcept { return prefixText; }
    float fontHeight() const noexcept { return heightPx; }

    juce::Font font() const;
    // The width of a text in the item's font, with the theme's tracking.
    float measure (const juce::String& text) const;
    // The text as drawn in the room: unchanged when it fits, else its longest beginning that
    // fits followed by "...".
    juce::String fitted (const juce::String& text, float room) const;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    ChromeTheme theme;
    float heightPx;
    bool fit;
    juce::String prefixText;
};
}
