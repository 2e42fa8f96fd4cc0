/*
 * Gives popup menus the chrome theme's colours and, where the theme has a typeface, its lettering.
 * The constructor stores the colours under the framework's colour ids, and the two overrides take
 * their font from menuFont. Without a typeface both hand over to the base look, which still finds
 * the stored colours.
 */
#include "kit/appkit/MenuLook.h"

namespace korvell::appkit::chrome
{
namespace
{
constexpr float kItemHeight = 14.0f;
constexpr float kHeaderHeight = 12.0f;
// A section header sits on the lower part of its row.
constexpr float kHeaderRowShare = 0.8f;
constexpr int kHeaderLeft = 12, kHeaderRightShort = 4;
}

MenuLook::MenuLook (const ChromeTheme& theme, const MenuColours& colours)
    : typeface (theme.typeface), tracking (theme.tracking)
{
    setColour (juce::PopupMenu::backgroundColourId, colours.background);
    setColour (juce::PopupMenu::textColourId, colours.text);
    setColour (juce::PopupMenu::headerTextColourId, colours.headerText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours.highlightBackground);
    setColour (juce::PopupMenu::highlightedTextColourId, colours.highlightText);
}

juce::Font MenuLook::menuFont (float height) const
{
    // The overrides below test typeface for null before they come here; a new caller should ask
    // hasTypeface first.
    auto font = juce::Font (typeface).withHeight (height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Font MenuLook::getPopupMenuFont()
{
    return typeface != nullptr ? menuFont (kItemHeight) : juce::LookAndFeel_V4::getPopupMenuFont();
}

void MenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           const juce::String& sectionName)
{
    if (typeface == nullptr)
    {
        juce::LookAndFeel_V4::drawPopupMenuSectionHeader (g, area, sectionName);
        return;
    }
    g.setFont (menuFont (kHeaderHeight));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The box ends at 80 percent of the row: in a row 20 high the text sits at the bottom of the
    // upper 16 pixels.
    g.drawFittedText (sectionName, area.getX() + kHeaderLeft, area.getY(), area.getWidth() - kHeaderLeft - kHeaderRightShort,
                      static_cast<int> (static_cast<float> (area.getHeight()) * kHeaderRowShare),
                      juce::Justification::bottomLeft, 1);
}
}
