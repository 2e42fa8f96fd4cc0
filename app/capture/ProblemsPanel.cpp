/*
 * Builds the dialog body in one pass: the constructor fills the heading, list and buttons, then
 * measures the heading and problems as wrapped text and sizes the panel so that each row shows.
 * That size call leads to resized(), which places the pieces with the row count just stored.
 * launch() puts a new panel into an asynchronous dialog window, and OK ends that window's modal
 * state.
 */
#include "app/capture/ProblemsPanel.h"

#include "app/capture/StatusRows.h"
#include "app/shell/CaptureRoad.h"
#include "model/Tr.h"

#include <cmath>

namespace
{
constexpr int kMargin = 14;
// The list's own border, caret room and scroll bar, beside the panel's margins.
constexpr float kListSlack = 24.0f;
}

// The problems are joined once, so the list shows and Copy puts on the clipboard the same text,
// one problem a line.
ProblemsPanel::ProblemsPanel (const juce::StringArray& problems, const juce::String& heading) : text (problems.joinIntoString ("\n"))
{
    title.setText (heading.isNotEmpty() ? heading : vesk::tr ("Can't capture yet - fix these:"), juce::dontSendNotification);
    title.setFont (juce::Font (14.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);

    list.setMultiLine (true, true);
    list.setReadOnly (true);
    list.setCaretVisible (false);
    list.setScrollbarsShown (true);
    list.setJustification (juce::Justification::topLeft);
    list.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2b2f36));
    list.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    list.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff808080).withAlpha (0.4f));
    list.setText (text, false);
    addAndMakeVisible (list);

    copyButton.setButtonText (vesk::tr ("Copy"));
    copyButton.onClick = [this] { juce::SystemClipboard::copyTextToClipboard (text); };
    addAndMakeVisible (copyButton);

    okButton.setButtonText (vesk::tr ("OK"));
    // The window is looked up at the click, since the panel has no parent yet while it is being
    // built.
    okButton.onClick = [this]
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };
    addAndMakeVisible (okButton);

    // Every line whole: the heading takes the rows it needs and never squashes, and the list is
    // as tall as its lines wrapped at word breaks.
    title.setMinimumHorizontalScale (1.0f);
    const auto inner = static_cast<float> (vesk::captureroad::kProblemsWidth - 2 * kMargin);
    // Measured with the title's final font and text, and stored before setSize(), because
    // resized() reads titleRows.
    titleRows = std::max (1, vesk::capture::wrappedRows (title.getText(), title.getFont(), inner).size());
    const auto listRows = vesk::capture::rowCount (problems, list.getFont(), inner - kListSlack);
    // Only the heading's rows beyond the first are added: a three-row heading makes the panel two
    // row heights taller, and resized() gives the title the same extra.
    setSize (vesk::captureroad::kProblemsWidth,
             vesk::captureroad::problemsHeight (listRows) + (titleRows - 1) * titleRowHeight());
}

int ProblemsPanel::titleRowHeight() const
{
    // Rounded up so that a fractional font height can't clip the heading's last row.
    return static_cast<int> (std::ceil (title.getFont().getHeight()));
}

ProblemsPanel::~ProblemsPanel() = default;

void ProblemsPanel::launch (const juce::StringArray& problems, const juce::String& heading)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Halcyra";
    options.dialogBackgroundColour = juce::Colour (0xff23252b);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    // The window owns the panel and deletes it along with itself.
    options.content.setOwned (new ProblemsPanel (problems, heading));
    options.launchAsync();
}

void ProblemsPanel::resized()
{
    constexpr int kTitle = 22, kTitleGap = 8, kButtons = 30, kButtonWidth = 84, kButtonGap = 8, kListGap = 10;
    // The framework clips every piece at zero on a panel that is too small.
    auto area = getLocalBounds().reduced (kMargin);
    // Heading and buttons are cut off the two ends first; the list takes whatever height is left.
    title.setBounds (area.removeFromTop (kTitle + (titleRows - 1) * titleRowHeight()));
    area.removeFromTop (kTitleGap);
    auto buttons = area.removeFromBottom (kButtons);
    okButton.setBounds (buttons.removeFromRight (kButtonWidth));
    buttons.removeFromRight (kButtonGap);
    copyButton.setBounds (buttons.removeFromRight (kButtonWidth));
    area.removeFromBottom (kListGap);
    list.setBounds (area);
}
