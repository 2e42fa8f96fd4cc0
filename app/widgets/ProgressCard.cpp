/*
 * Dresses widgets that the caller owns as one progress card and keeps no state of its own. setUp
 * runs once to style, parent and wire them, and paint draws the panel behind them. showStopping
 * and showReady then switch the Cancel button between its two states.
 */
#include "app/widgets/ProgressCard.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "model/Tr.h"

namespace vesk::ui::progresscard
{
namespace
{
constexpr float kCorner = 10.0f;
}

void setUp (juce::Component& card, juce::Label& title, const juce::String& titleText, float titleHeight, juce::Label& fileName,
            float nameHeight, juce::ProgressBar& bar, juce::TextButton& cancel, std::function<void()> cancelNow)
{
    title.setText (titleText, juce::dontSendNotification);
    title.setFont (juce::Font (titleHeight, juce::Font::bold));
    title.setColour (juce::Label::textColourId, captureui::kText);
    fileName.setFont (juce::Font (nameHeight));
    fileName.setColour (juce::Label::textColourId, captureui::kDim);
    // A long name is squeezed to 60% of its width before it is cut short.
    fileName.setMinimumHorizontalScale (0.6f);
    for (auto* label : { &title, &fileName })
    {
        // Clicks on the text fall through to the card beneath.
        label->setInterceptsMouseClicks (false, false);
        label->setBorderSize ({});
    }

    bar.setColour (juce::ProgressBar::foregroundColourId, korvell::appkit::brand::violet);
    bar.setColour (juce::ProgressBar::backgroundColourId, captureui::kChip);

    showReady (cancel);
    cancel.setColour (juce::TextButton::buttonColourId, captureui::kChip);
    cancel.setColour (juce::TextButton::buttonOnColourId, captureui::kChip.brighter (0.15f));
    cancel.setColour (juce::TextButton::textColourOffId, captureui::kChipText);
    cancel.setColour (juce::TextButton::textColourOnId, captureui::kText);
    // JUCE's stock look draws a text button's edge in the combo box outline colour.
    cancel.setColour (juce::ComboBox::outlineColourId, captureui::kChipEdge);
    cancel.onClick = std::move (cancelNow);

    card.addAndMakeVisible (title);
    card.addAndMakeVisible (fileName);
    card.addChildComponent (bar);
    card.addAndMakeVisible (cancel);
}

void paint (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (captureui::kPanel);
    g.fillRoundedRectangle (area, kCorner);
    g.setColour (captureui::kChipEdge);
    // The 1 px stroke is centred on its path, so the half-pixel inset keeps it inside: for a width
    // of 100 the path runs from 0.5 to 99.5.
    g.drawRoundedRectangle (area.reduced (0.5f), kCorner, 1.0f);
}

void showStopping (juce::TextButton& cancel)
{
    // A disabled button takes no second click; it stays so until showReady.
    cancel.setEnabled (false);
    cancel.setButtonText (tr ("Stopping..."));
}

void showReady (juce::TextButton& cancel)
{
    cancel.setEnabled (true);
    cancel.setButtonText (tr ("Cancel"));
}
}
