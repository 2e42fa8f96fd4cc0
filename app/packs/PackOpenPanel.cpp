#include "app/packs/PackOpenPanel.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "model/Tr.h"

namespace vesk::ui
{
namespace
{
constexpr float kDimAlpha = 0.55f;
constexpr float kCorner = 10.0f;
}

PackOpenPanel::PackOpenPanel()
{
    title.setText (tr ("Opening the pack"), juce::dontSendNotification);
    title.setFont (juce::Font (17.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, captureui::kText);
    fileName.setFont (juce::Font (14.0f));
    fileName.setColour (juce::Label::textColourId, captureui::kDim);
    fileName.setMinimumHorizontalScale (0.6f);
    for (auto* label : { &title, &fileName })
    {
        label->setInterceptsMouseClicks (false, false);
        label->setBorderSize ({});
    }

    bar.setColour (juce::ProgressBar::foregroundColourId, korvell::appkit::brand::violet);
    bar.setColour (juce::ProgressBar::backgroundColourId, captureui::kChip);
    bar.setTextToDisplay ({});

    cancelButton.setButtonText (tr ("Cancel"));
    cancelButton.setColour (juce::TextButton::buttonColourId, captureui::kChip);
    cancelButton.setColour (juce::TextButton::buttonOnColourId, captureui::kChip.brighter (0.15f));
    cancelButton.setColour (juce::TextButton::textColourOffId, captureui::kChipText);
    cancelButton.setColour (juce::TextButton::textColourOnId, captureui::kText);
    cancelButton.setColour (juce::ComboBox::outlineColourId, captureui::kChipEdge);
    cancelButton.onClick = [this] { cancelNow(); };

    addAndMakeVisible (title);
    addAndMakeVisible (fileName);
    // The bar animates on a timer of its own while it is visible, so it shows only with the panel.
    addChildComponent (bar);
    addAndMakeVisible (cancelButton);
    setWantsKeyboardFocus (true);
}

juce::Point<int> PackOpenPanel::cardOrigin() const noexcept
{
    return { (getWidth() - kCardWidth) / 2, (getHeight() - kCardHeight) / 2 };
}

void PackOpenPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (kDimAlpha));
    const auto at = cardOrigin().toFloat();
    g.setColour (captureui::kPanel);
    g.fillRoundedRectangle (at.x, at.y, static_cast<float> (kCardWidth), static_cast<float> (kCardHeight), kCorner);
    g.setColour (captureui::kChipEdge);
    g.drawRoundedRectangle (at.x + 0.5f, at.y + 0.5f, kCardWidth - 1.0f, kCardHeight - 1.0f, kCorner, 1.0f);
}

void PackOpenPanel::cancelNow()
{
    cancelButton.setEnabled (false);
    cancelButton.setButtonText (tr ("Stopping..."));
    if (onCancel)
        onCancel();
}

bool PackOpenPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape acts at once, where a triggered click would wait for the message queue.
    if (key == juce::KeyPress::escapeKey && cancelButton.isEnabled())
        cancelNow();
    return true;
}

void PackOpenPanel::visibilityChanged()
{
    bar.setVisible (isVisible());
}

void PackOpenPanel::resized()
{
    const auto at = cardOrigin();
    title.setBounds (at.x + 22, at.y + 18, 416, 24);
    fileName.setBounds (at.x + 22, at.y + 46, 416, 20);
    bar.setBounds (at.x + 22, at.y + 89, 292, 10);
    cancelButton.setBounds (at.x + 328, at.y + 80, 110, 28);
}
}
