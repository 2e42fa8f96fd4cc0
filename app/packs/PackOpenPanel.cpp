/*
 * Draws the card shown while a pack opens and routes both Cancel and Escape through cancelNow to
 * onCancel. cardOrigin centres the card for paint and resized alike, so frame and controls stay
 * together.
 */
#include "app/packs/PackOpenPanel.h"

#include "app/widgets/ProgressCard.h"
#include "model/Tr.h"

namespace vesk::ui
{
namespace
{
constexpr float kDimAlpha = 0.55f;
}

PackOpenPanel::PackOpenPanel()
{
    progresscard::setUp (*this, title, tr ("Opening the pack"), 17.0f, fileName, 14.0f, bar, cancelButton, [this] { cancelNow(); });
    bar.setTextToDisplay ({});
    setWantsKeyboardFocus (true);
}

juce::Point<int> PackOpenPanel::cardOrigin() const noexcept
{
    return { (getWidth() - kCardWidth) / 2, (getHeight() - kCardHeight) / 2 };
}

void PackOpenPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (kDimAlpha));
    progresscard::paint (g, juce::Rectangle<int> (kCardWidth, kCardHeight).withPosition (cardOrigin()).toFloat());
}

void PackOpenPanel::cancelNow()
{
    progresscard::showStopping (cancelButton);
    if (onCancel)
        onCancel();
}

bool PackOpenPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape acts at once, where a triggered click would wait for the message queue.
    if (key == juce::KeyPress::escapeKey && cancelButton.isEnabled())
        cancelNow();
    // Every key counts as handled, so none travels on to the parent components.
    return true;
}

void PackOpenPanel::visibilityChanged()
{
    // Hiding a parent leaves a child's own flag unchanged; setting it here lets juce::ProgressBar
    // stop its timer.
    bar.setVisible (isVisible());
}

void PackOpenPanel::resized()
{
    // In a 1000 by 600 window the card starts at (270, 232) and the title at (292, 250).
    const auto at = cardOrigin();
    title.setBounds (at.x + 22, at.y + 18, 416, 24);
    fileName.setBounds (at.x + 22, at.y + 46, 416, 20);
    bar.setBounds (at.x + 22, at.y + 89, 292, 10);
    cancelButton.setBounds (at.x + 328, at.y + 80, 110, 28);
}
}
