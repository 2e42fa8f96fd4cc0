/*
 * Sets up and lays out one value's controls; their values and callbacks are left to the owner
 * through the public members.
 */
#include "app/capture/ValueRow.h"

#include "app/capture/CaptureTexts.h"
#include "app/capture/NumberEditor.h"
#include "app/widgets/CaptureUi.h"

ValueRow::ValueRow()
{
    styleQuietLabel (label, 13.0f, captureui::kDim);
    styleQuietLabel (unit, 13.0f, captureui::kDim);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The wheel goes on to the parent, so scrolling over a slider doesn't change its value.
    slider.setScrollWheelEnabled (false);
    slider.setColour (juce::Slider::backgroundColourId, captureui::kChip);
    slider.setColour (juce::Slider::trackColourId, captureui::kChipEdge);
    styleNumberEditor (editor);
    for (auto* child : std::initializer_list<juce::Component*> { &label, &slider, &editor, &unit })
        addAndMakeVisible (child);
}

ValueRow::~ValueRow() = default;

bool ValueRow::isEdited() const
{
    // Compares with shownText, so whoever fills the editor must store the same text there.
    return differsTrimmed (editor.getText().toStdString(), shownText);
}

void ValueRow::resized()
{
    const int w = getWidth(), h = getHeight();
    constexpr int kLabelWidth = 64;
    label.setBounds (0, 0, std::min (w, kLabelWidth), h);
    const int u = std::min (24, w);
    unit.setBounds (w - u + 4, 0, std::max (u - 4, 0), h);
    const int left = w - u;
    const int e = std::min (54, left);
    editor.setBounds (left - e, 1, e, std::max (h - 2, 0));
    // At width 250 the unit's strip takes 24 and the editor 54, leaving 226 - 54 - 64 = 108: the
    // slider gets 100 and a gap of 8. Under 9 it gets no width.
    const int remain = left - e - kLabelWidth;
    slider.setBounds (kLabelWidth, 0, remain < 9 ? 0 : remain - 8, h);
}
