/*
 * Draws a button as a single chevron stroke, with the direction given at construction choosing
 * both its name and the way it points.
 */
#include "kit/appkit/StepArrow.h"

namespace korvell::appkit::chrome
{
StepArrow::StepArrow (const ChromeTheme& themeToUse, int direction)
    : juce::Button (direction == 0 ? "Previous preset" : "Next preset"), theme (themeToUse), towards (direction)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void StepArrow::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The sign mirrors the chevron about the centre: for 1 the tip lies 2.6 right of it and the
    // open ends 2.6 left, for other values the reverse.
    const auto s = towards == 1 ? 1.0f : -1.0f;
    juce::Path chevron;
    chevron.startNewSubPath (centre.x - 2.6f * s, centre.y - 4.5f);
    chevron.lineTo (centre.x + 2.6f * s, centre.y);
    chevron.lineTo (centre.x - 2.6f * s, centre.y + 4.5f);
    g.setColour (pressed ? theme.accent : highlighted ? theme.text : theme.dim);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
}
