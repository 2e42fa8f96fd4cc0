#include "app/shell/ExportPanel.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "model/Tr.h"

namespace vesk::ui
{
namespace
{
constexpr float kCorner = 10.0f;
}

ExportPanel::ExportPanel()
{
    title.setText (tr ("Exporting the library"), juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, captureui::kText);
    fileName.setFont (juce::Font (13.0f));
    fileName.setColour (juce::Label::textColourId, captureui::kDim);
    fileName.setMinimumHorizontalScale (0.6f);
    for (auto* label : { &title, &fileName })
    {
        label->setInterceptsMouseClicks (false, false);
        label->setBorderSize ({});
    }

    bar.setColour (juce::ProgressBar::foregroundColourId, korvell::appkit::brand::violet);
    bar.setColour (juce::ProgressBar::backgroundColourId, captureui::kChip);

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
}

void ExportPanel::begin (const juce::String& name)
{
    fileName.setText (name, juce::dontSendNotification);
    progress = 0.0;
    cancelButton.setEnabled (true);
    cancelButton.setButtonText (tr ("Cancel"));
    setVisible (true);
    toFront (false);
}

void ExportPanel::setFraction (double fraction)
{
    progress = juce::jlimit (0.0, 1.0, fraction);
}

void ExportPanel::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (captureui::kPanel);
    g.fillRoundedRectangle (card, kCorner);
    g.setColour (captureui::kChipEdge);
    g.drawRoundedRectangle (card, kCorner, 1.0f);
}

void ExportPanel::cancelNow()
{
    cancelButton.setEnabled (false);
    cancelButton.setButtonText (tr ("Stopping..."));
    if (onCancel)
        onCancel();
}

void ExportPanel::visibilityChanged()
{
    bar.setVisible (isVisible());
}

void ExportPanel::resized()
{
    title.setBounds (20, 16, getWidth() - 40, 22);
    fileName.setBounds (20, 42, getWidth() - 40, 18);
    bar.setBounds (20, 74, getWidth() - 160, 18);
    cancelButton.setBounds (getWidth() - 130, 69, 110, 28);
}
}
