#pragma once

#include "kit/appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit::chrome
{
struct MenuColours
{
    juce::Colour background, text, headerText, highlightBackground, highlightText;
};

// The look of a product's popup menus: the framework's fourth-generation look in the chrome's
// colours and typeface. It never changes after construction. Message thread.
class MenuLook : public juce::LookAndFeel_V4
{
public:
    MenuLook (const ChromeTheme& theme, const MenuColours& colours);

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // The menu font at a height: the typeface with the look's tracking as its kerning.
    juce::Font menuFont (float height) const;
    bool hasTypeface() const noexcept { return typeface != nullptr; }

private:
    juce::Typeface::Ptr typeface;
    float tracking = 0.0f;
};
}
