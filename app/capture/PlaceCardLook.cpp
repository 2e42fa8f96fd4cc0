/*
 * Spreads a place's colour over its card and blends a box's look from it; tintPlaceCard reads
 * card.colour, so setPlaceColour has to come first.
 */
#include "app/capture/PlaceCardLook.h"

#include "app/widgets/CaptureUi.h"

#include <algorithm>

void setPlaceColour (PlaceCard& card, juce::Colour colour)
{
    card.colour = colour;
    card.title.setColour (juce::Label::textColourId, colour);
    card.response.colour = colour;
    for (auto& row : card.rows)
    {
        row.slider.setColour (juce::Slider::thumbColourId, colour);
        row.slider.setColour (juce::Slider::trackColourId, colour.withAlpha (0.45f));
    }
    // The strip and the selected outline are painted from the plain colour field, which triggers
    // no repaint by itself.
    card.repaint();
}

void tintPlaceCard (const PlaceCard& card, double level, juce::ComboBox& box, bool flagged)
{
    // At 0 both blends return the plain chip colours; a level of 0.5 takes the outline halfway and
    // the fill 22.5% of the way.
    const auto t = static_cast<float> (flagged ? std::clamp (level, 0.0, 1.0) : 0.0);
    const auto outline = captureui::kChipEdge.interpolatedWith (card.colour.brighter (0.4f), t);
    const auto fill = captureui::kChip.interpolatedWith (card.colour, 0.45f * t);
    if (box.findColour (juce::ComboBox::outlineColourId) != outline)
        box.setColour (juce::ComboBox::outlineColourId, outline);
    if (box.findColour (juce::ComboBox::backgroundColourId) != fill)
        box.setColour (juce::ComboBox::backgroundColourId, fill);
}
