/*
 * Draws a rounded button in colours that follow its state: paintButton asks fillFor for the fill,
 * then sets the caption over it.
 */
#include "app/capture/BigButton.h"

#include "kit/appkit/Brand.h"

BigButton::BigButton() : juce::Button ({}), fill (korvell::appkit::brand::violet), text (juce::Colours::white)
{
}

BigButton::~BigButton() = default;

juce::Colour BigButton::fillFor (bool enabled, bool highlighted, bool down) const
{
    if (! enabled)
        return disabledFill;
    // Tested before the hover, so a button both pressed and hovered brightens by 0.05, not 0.12.
    if (down)
        return fill.brighter (0.05f);
    return highlighted ? fill.brighter (0.12f) : fill;
}

void BigButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    g.setColour (fillFor (enabled, highlighted, down));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    g.setColour (enabled ? text : disabledText);
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    // The floor keeps the text width from going negative: a button 20 wide gives 0, not -4.
    g.drawFittedText (getButtonText(), 12, 0, std::max (getWidth() - 24, 0), getHeight(), juce::Justification::centred, 1, 0.8f);
}
