/*
 * Lays out and drives a progress card, leaving its styling to shared helpers. The bar reads the
 * progress member by reference, so storing a new fraction is enough to move it.
 */
#include "app/shell/ExportPanel.h"

#include "app/widgets/ProgressCard.h"
#include "model/Tr.h"

namespace vesk::ui
{
ExportPanel::ExportPanel()
{
    progresscard::setUp (*this, title, tr ("Exporting the library"), 16.0f, fileName, 13.0f, bar, cancelButton, [this] { cancelNow(); });
}

void ExportPanel::begin (const juce::String& name)
{
    fileName.setText (name, juce::dontSendNotification);
    progress = 0.0;
    progresscard::showReady (cancelButton);
    setVisible (true);
    toFront (false);
}

void ExportPanel::setFraction (double fraction)
{
    // JUCE draws a value outside 0 to 1 as an endless animation, so 1.2 is stored as 1.
    progress = juce::jlimit (0.0, 1.0, fraction);
}

void ExportPanel::paint (juce::Graphics& g)
{
    progresscard::paint (g, getLocalBounds().toFloat());
}

void ExportPanel::cancelNow()
{
    progresscard::showStopping (cancelButton);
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
    // At the card's width of 420 the bar ends at 280, ten pixels before Cancel.
    bar.setBounds (20, 74, getWidth() - 160, 18);
    cancelButton.setBounds (getWidth() - 130, 69, 110, 28);
}
}
