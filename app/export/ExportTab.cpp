/*
 * Builds the widgets of the Export page and stacks them from top to bottom. resized() cuts one
 * strip after another off the space that remains, so a strip that grows or vanishes moves the ones
 * below it. The heights follow the preview text, the visible buttons, the status text and the
 * held-back rows. Only a change of status text lays the page out by itself; after changing one of
 * the others the caller has to call resized().
 */
#include "app/export/ExportTab.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "model/Tr.h"

#include <cmath>

namespace
{
constexpr int kInset = 12;
// Together with kInset this ends the content 64 pixels above the bottom edge. The stepper starts
// 56 pixels above it, which leaves a gap of 8.
constexpr int kStepperSpace = 52; // kept free at the bottom for the stepper

void lookOfEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2b2f36u));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::grey.withAlpha (0.4f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, korvell::appkit::brand::violet);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
}

void headingLabel (juce::Label& label, const char* text)
{
    label.setText (vesk::tr (text), juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, korvell::appkit::brand::lilac);
}

void dimLabel (juce::Label& label)
{
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::grey);
    // Text that is too long is squeezed to 80 percent of its width before it is cut short with
    // dots.
    label.setMinimumHorizontalScale (0.8f);
}
}

ExportTab::ExportTab()
{
    description.setText (vesk::tr ("Deliverables from the take in view: per-mic IRs, the mixer MIX, and/or the raw\n"
                                   "recordings, into <rate>/<length>/ folders (44.1/48/96 kHz). 24-bit PCM mono."),
                         juce::dontSendNotification);
    description.setFont (juce::Font (12.0f));
    description.setColour (juce::Label::textColourId, juce::Colours::grey);

    headingLabel (authorLabel, "Author");
    headingLabel (codeLabel, "Code");
    headingLabel (cabLabel, "Cab");

    status.setJustificationType (juce::Justification::topLeft);
    // The status height depends on its text, so a new text needs a new layout. resized() sets no
    // text, so this cannot loop.
    status.onTextChanged = [this] { resized(); };

    authorEditor.setText ("Marrowfen", false);
    authorEditor.setTooltip (vesk::tr ("Your name or brand - for the report and the pack's card. The Code beside it starts the file names."));
    codeEditor.setInputRestrictions (8, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    codeEditor.setTooltip (vesk::tr ("A short code that starts every exported file name (e.g. \"MF\"), up to 8 letters or digits. "
                                     "Kept on this computer for every session; empty = none."));
    cabEditor.setInputRestrictions (32, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-");
    cabEditor.setTooltip (vesk::tr ("The cab's name in the file names, up to 32 letters, digits or dashes. Kept with the session; "
                                    "empty = the cab model's name."));
    for (auto* editor : { &authorEditor, &codeEditor, &cabEditor })
        lookOfEditor (*editor);

    namesPreview.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 15.0f, juce::Font::plain));
    namesPreview.setColour (juce::Label::textColourId, korvell::appkit::brand::lilac);
    namesPreview.setMinimumHorizontalScale (0.8f);
    namesPreview.setJustificationType (juce::Justification::topLeft);

    // Holds a reference, so the loop below sets the member buttons themselves. At the start both
    // IR kinds are ticked, with 2048 and 500 ms at all three rates: two lengths times three rates
    // make six combinations.
    struct Toggle
    {
        juce::ToggleButton& button;
        const char* text;
        bool on;
    };
    for (const auto& t : { Toggle { perMic, "per-mic IRs", true }, Toggle { blend, "blend (mixer settings)", true },
                           Toggle { raw, "raw recordings", false }, Toggle { length1024, "1024", false },
                           Toggle { length2048, "2048", true }, Toggle { length4096, "4096", false },
                           Toggle { length200ms, "200 ms", false }, Toggle { length500ms, "500 ms", true },
                           Toggle { rate44k1, "44.1 kHz", true }, Toggle { rate48k, "48 kHz", true },
                           Toggle { rate96k, "96 kHz", true } })
    {
        t.button.setButtonText (vesk::tr (t.text));
        t.button.setToggleState (t.on, juce::dontSendNotification);
    }

    for (auto& label : kindLabels)
        dimLabel (label);
    dimLabel (rigLine);

    revealButton.onClick = [this]
    {
        // An empty File means that there is no export to show.
        if (revealTarget != juce::File())
            revealTarget.revealToUser();
    };

    // The false leaves ownership with this class: gateList is a member and must not be deleted by
    // the viewport.
    gateView.setViewedComponent (&gateList, false);
    gateView.setScrollBarsShown (true, false);

    for (auto* c : std::initializer_list<juce::Component*> {
             &description, &authorLabel, &codeLabel, &cabLabel, &status, &authorEditor, &codeEditor, &cabEditor,
             &namesPreview, &prevNext, &perMic, &blend, &raw, &length1024, &length2048, &length4096, &length200ms,
             &length500ms, &rate44k1, &rate48k, &rate96k, &rigLine, &gateView })
        addAndMakeVisible (c);
    for (std::size_t i = 0; i < kindButtons.size(); ++i)
    {
        addAndMakeVisible (kindButtons[i]);
        addAndMakeVisible (kindLabels[i]);
    }
    // Added without being shown: the button gets its caption and becomes visible only once there
    // is something to reveal.
    addChildComponent (revealButton);
}

ExportTab::~ExportTab()
{
    // Takes the list out while both members are still alive, so teardown does not depend on the
    // order in which they are declared.
    gateView.setViewedComponent (nullptr, false);
}

// Three lines give 3 * 20 + 6 = 66 pixels. An empty preview gives 0, so its strip closes up.
int ExportTab::previewHeight() const
{
    const auto text = namesPreview.getText();
    if (text.isEmpty())
        return 0;
    const int lines = juce::StringArray::fromLines (text).size();
    return std::max (1, lines) * 20 + 6;
}

// Wraps the text at the width inside the border and adds one font height to spare, so three
// wrapped lines ask for the room of about four. The lower limit of 1 keeps the wrap width positive
// when the page is narrower than the border.
int ExportTab::statusHeight (int width) const
{
    const auto border = status.getBorderSize();
    const auto font = status.getFont();
    juce::AttributedString text;
    text.setText (status.getText());
    text.setFont (font);
    juce::TextLayout layout;
    layout.createLayout (text, static_cast<float> (std::max (1, width - border.getLeftAndRight())));
    return border.getTopAndBottom() + static_cast<int> (std::ceil (layout.getHeight() + font.getHeight()));
}

void ExportTab::resized()
{
    const int W = getWidth(), H = getHeight();
    prevNext.setBounds (28, H - 56, std::max (0, W - 56), 40);

    auto area = getLocalBounds().reduced (kInset);
    area.removeFromBottom (std::min (kStepperSpace, area.getHeight()));

    // Both cutters take no more than is left, so in a small window the last strips shrink to
    // nothing instead of getting negative sizes.
    const auto cutTop = [&area] (int h) { return area.removeFromTop (std::min (h, area.getHeight())); };
    const auto cutLeft = [] (juce::Rectangle<int>& row, int w) { return row.removeFromLeft (std::min (w, row.getWidth())); };

    auto row = cutTop (26);
    authorLabel.setBounds (cutLeft (row, 58));
    cutLeft (row, 8);
    authorEditor.setBounds (cutLeft (row, 300));
    cutLeft (row, 16);
    codeLabel.setBounds (cutLeft (row, 40));
    codeEditor.setBounds (cutLeft (row, 90));
    cutLeft (row, 16);
    cabLabel.setBounds (cutLeft (row, 34));
    cabEditor.setBounds (cutLeft (row, 170));

    cutTop (4);
    namesPreview.setBounds (cutTop (previewHeight()));
    cutTop (4);
    description.setBounds (cutTop (40));

    cutTop (10);
    row = cutTop (24);
    perMic.setBounds (cutLeft (row, 130));
    cutLeft (row, 10);
    blend.setBounds (cutLeft (row, 200));
    cutLeft (row, 10);
    raw.setBounds (row);

    cutTop (8);
    row = cutTop (24);
    for (auto* b : { &length1024, &length2048, &length4096 })
        b->setBounds (cutLeft (row, 80));
    for (auto* b : { &length200ms, &length500ms })
        b->setBounds (cutLeft (row, 92));

    cutTop (8);
    row = cutTop (24);
    rate44k1.setBounds (cutLeft (row, 104));
    rate48k.setBounds (cutLeft (row, 96));
    rate96k.setBounds (cutLeft (row, 96));

    cutTop (14);
    rigLine.setBounds (cutTop (22));

    cutTop (8);
    for (std::size_t i = 0; i < kindButtons.size(); ++i)
    {
        // A hidden kind takes no room, so the rows below move up by its 36 pixels and the gap of
        // 6.
        if (! kindButtons[i].isVisible())
            continue;
        row = cutTop (36);
        const int buttonWidth = std::min (200, row.getWidth());
        kindButtons[i].setBounds (row.getX(), row.getY() + 2, buttonWidth, std::max (0, row.getHeight() - 4));
        row.removeFromLeft (buttonWidth);
        cutLeft (row, std::min (14, row.getWidth()));
        kindLabels[i].setBounds (row.getX(), row.getY() + 2, row.getWidth(), std::max (0, row.getHeight() - 4));
        cutTop (6);
    }

    cutTop (4);
    // Takes room only while visible, which is why code that shows or hides the button calls
    // resized() afterwards.
    if (revealButton.isVisible())
    {
        row = cutTop (32);
        revealButton.setBounds (row.getX(), row.getY() + 2, std::min (200, row.getWidth()), std::max (0, row.getHeight() - 4));
        cutTop (4);
    }

    const int rest = area.getHeight();
    // The status gets the height it wants, but 52 pixels stay with the list. With 200 left, a wish
    // of 180 is cut to 148, while a wish of 40 is met and the list gets 160. With only 40 left,
    // the status gets 0 and the list all 40.
    if (gateList.rowCount() > 0)
    {
        const int wanted = statusHeight (area.getWidth());
        const int h = wanted < 0 ? 0 : std::min (rest, std::max (0, std::min (rest - 52, wanted)));
        status.setBounds (area.removeFromTop (h));
        gateView.setBounds (area);
    }
    else
    {
        status.setBounds (area);
        gateView.setBounds (area);
    }

    // The scroll bar's width comes off whether or not the bar is showing, so its appearance does
    // not change how the rows wrap. This has to follow gateView.setBounds(), as it reads the
    // viewport's new width.
    const int listWidth = std::max (0, gateView.getWidth() - std::max (0, gateView.getScrollBarThickness()));
    gateList.setSize (listWidth, gateList.totalHeight (listWidth));
}
