/*
 * Lays out and paints one scan row: a first line with dot, title, summary and switch, and a second
 * line with the step and end editors when expanded. The owner sets the public fields and the
 * children's visibility, then calls resized and repaint, since the fields themselves trigger
 * neither.
 */
#include "app/capture/LegendRow.h"

#include "app/capture/NumberEditor.h"
#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"

#include <cmath>

namespace
{
constexpr int kLineHeight = 26;

int textWidth (const juce::Label& label, int narrowest, int fallback)
{
    // Text that measures below the narrowest width, such as an empty label, gets the fallback
    // width; other text gets 6 pixels of slack.
    const auto width = static_cast<int> (std::ceil (juce::Font (13.0f).getStringWidthFloat (label.getText())));
    return width < narrowest ? fallback : width + 6;
}
}

LegendRow::LegendRow() : colour (korvell::appkit::brand::orange)
{
    scanSwitch.setColour (juce::ToggleButton::textColourId, captureui::kChipText);
    scanSwitch.setColour (juce::ToggleButton::tickColourId, korvell::appkit::brand::violet);
    scanSwitch.setColour (juce::ToggleButton::tickDisabledColourId, captureui::kDim);
    addAndMakeVisible (scanSwitch);

    stepUnit.setText ("mm", juce::dontSendNotification);
    endUnit.setText ("mm", juce::dontSendNotification);
    // These children are added hidden, unlike the switch; whoever sets expanded must also show
    // them.
    for (auto* label : { &stepLabel, &stepUnit, &toLabel, &endUnit, &caption })
    {
        styleQuietLabel (*label, 13.0f, captureui::kDim);
        addChildComponent (*label);
    }
    for (auto* editor : { &stepEditor, &endEditor })
    {
        styleNumberEditor (*editor);
        addChildComponent (*editor);
    }
}

LegendRow::~LegendRow() = default;

void LegendRow::paint (juce::Graphics& g)
{
    const int r = std::min (getHeight(), kLineHeight);
    // The switch's width is taken off first, so long text ends 8 pixels before it.
    const int room = std::max (getWidth() - scanSwitch.getWidth() - 8, 0);

    g.setColour (colour);
    g.fillEllipse (0.0f, 7.0f, 12.0f, 12.0f);

    // Text starts at 22, clear of the 12 pixel dot. Indent, title and gap are each cut to the room
    // left, so the summary's width cannot go below 0.
    const int indent = std::min (room, 22);
    const juce::Font titleFont (16.0f, juce::Font::bold);
    const auto titleText = juce::String::fromUTF8 (title.c_str());
    // The title has priority: it takes its measured width, and the summary gets only what remains.
    const int t = std::min (static_cast<int> (std::ceil (titleFont.getStringWidthFloat (titleText))) + 2, room - indent);
    g.setColour (captureui::kText);
    g.setFont (titleFont);
    g.drawText (titleText, indent, 0, t, r, juce::Justification::centredLeft, true);

    const int gap = std::min (room - indent - t, 10);
    g.setColour (captureui::kDim);
    g.setFont (juce::Font (15.0f));
    g.drawText (juce::String::fromUTF8 (summary.c_str()), indent + t + gap, 0, room - indent - t - gap, r,
                juce::Justification::centredLeft, true);
}

void LegendRow::resized()
{
    const int first = std::min (getHeight(), kLineHeight);
    const int switchWidth = std::min (getWidth(), 78);
    scanSwitch.setBounds (getWidth() - switchWidth, 2, switchWidth, std::max (first - 4, 0));
    if (! expanded)
        return;

    const int below = getHeight() - first;
    const int y = first + 2;
    const int h = below - 4 < kLineHeight ? std::max (below - 4, 0) : 22;
    juce::Rectangle<int> line (22, y, std::max (getWidth() - 22, 0), h);
    // Each call cuts a piece off the left of the line, so the order of calls is the order on
    // screen. In a narrow row the later pieces shrink to nothing first.
    const auto take = [&line] (int n) { return line.removeFromLeft (std::min (n, line.getWidth())); };
    const auto placeUnit = [&take] (juce::Label& unit)
    {
        const auto area = take (30);
        // The unit gets a 4 pixel gap from its editor, taken out of its own 30.
        unit.setBounds (area.withTrimmedLeft (std::min (4, area.getWidth())));
    };

    stepLabel.setBounds (take (textWidth (stepLabel, 25, 30)));
    stepEditor.setBounds (take (46));
    placeUnit (stepUnit);
    toLabel.setBounds (take (textWidth (toLabel, 15, 20)));
    endEditor.setBounds (take (52));
    placeUnit (endUnit);
    take (10);
    // The caption takes whatever is left, so it must be placed last.
    caption.setBounds (line);
}
