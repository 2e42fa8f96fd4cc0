/*
 * Builds the Session page, places its parts by hand and passes edits on as callbacks. The
 * constructor sets texts, colours and handlers; resized then deals out the page from the top and
 * the right, and has to run again when a part appears or goes, as setUnitChooser, setDeletedCount
 * and setImportVisible see to. Edited notes reach onNotes in two ways, from notesEdited through
 * the timer and from notesLeft at once, and both send the whole text.
 */
#include "app/session/SessionTab.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace
{
using vesk::tr;

constexpr int kSide = 28;
// The right column: 260 up to a page of 956, then it grows with the page up to 420 at 1116.
constexpr int kNarrowPage = 956, kNarrowColumn = 260, kWidestPage = 1088, kLeftKeep = 668;

void styleLabel (juce::Label& label, float height, int style, juce::Colour colour)
{
    label.setFont (juce::Font (height, style));
    label.setColour (juce::Label::textColourId, colour);
}

void styleHeading (juce::Label& label, const char* text)
{
    label.setText (tr (text).toUpperCase(), juce::dontSendNotification);
    styleLabel (label, 12.0f, juce::Font::bold, captureui::kDim);
}
}

void SessionTab::NotesSave::timerCallback()
{
    // Stopped first, as a juce::Timer repeats until it is told to stop.
    stopTimer();
    if (callback)
        callback();
}

SessionTab::SessionTab()
{
    styleHeading (title, "Session");
    addAndMakeVisible (title);

    styleLabel (nameLabel, 22.0f, juce::Font::bold, captureui::kText);
    nameLabel.setMinimumHorizontalScale (0.7f);
    nameLabel.setInterceptsMouseClicks (true, true);
    // One click opens the editor, and the last false makes a loss of focus commit the edit instead
    // of dropping it.
    nameLabel.setEditable (true, true, false);
    nameLabel.setTooltip (tr ("Click to rename the session"));
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, korvell::appkit::brand::violet);
    // The label already shows the new name when this runs, so an owner that refuses it has to put
    // the old one back.
    nameLabel.onTextChange = [this]
    {
        if (onRename)
            onRename (nameLabel.getText());
    };
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (cabForm);

    // The order here, in captionTexts and in the buttons of resized must match: captions are
    // paired with buttons by index, and setImportVisible relies on 3 being the import row.
    const std::array<std::pair<juce::TextButton*, const char*>, 4> buttons { {
        { &newButton, "New session..." },
        { &cloneButton, "Clone session..." },
        { &packButton, "Open pack..." },
        { &importButton, "Import IRs..." },
    } };
    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (tr (text));
        addAndMakeVisible (*button);
    }

    const std::array<const char*, 4> captionTexts { "a session: one cabinet, its takes and mixes",
                                                    "a new session with this one's cabinet, speaker & amp",
                                                    "a guitarist's pack: its takes and mixes become a session of its own",
                                                    "IR files you already have, to mix them" };
    for (std::size_t i = 0; i < captions.size(); ++i)
    {
        captions[i].setText (tr (captionTexts[i]), juce::dontSendNotification);
        styleLabel (captions[i], 13.0f, juce::Font::plain, captureui::kDim);
        addAndMakeVisible (captions[i]);
    }

    styleLabel (status, 13.0f, juce::Font::plain, captureui::kAmber);
    status.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (status);

    styleHeading (notesTitle, "Notes");
    addAndMakeVisible (notesTitle);

    notes.setMultiLine (true, true);
    notes.setReturnKeyStartsNewLine (true);
    notes.setInputRestrictions (kNotesLimit);
    notes.setTextToShowWhenEmpty (tr ("Anything about this session: the room, the settings, what to try next"), captureui::kDim);
    notes.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2e35u));
    notes.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3a3f47u));
    // TextEditor::setText notifies too unless told not to, so text filled in from outside can
    // start the save timer.
    notes.onTextChange = [this] { notesEdited(); };
    notes.onFocusLost = [this] { notesLeft(); };
    // The text is read when the timer fires, not when the edit was made.
    notesSave.callback = [this]
    {
        if (onNotes)
            onNotes (notes.getText());
    };
    addAndMakeVisible (notes);

    styleHeading (listTitle, "Sessions in this library");
    addAndMakeVisible (listTitle);
    addAndMakeVisible (sessionList);

    deletedLink.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    deletedLink.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    deletedLink.setColour (juce::TextButton::textColourOffId, captureui::kDim);
    deletedLink.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    deletedLink.setTooltip (tr ("The deleted sessions: restore them, or delete them forever"));
    addChildComponent (deletedLink);

    // No page comes before this one.
    footer.prev.setVisible (false);
    addAndMakeVisible (footer);

    unitLabel.setText (tr ("Distance units (cm / in)"), juce::dontSendNotification);
    styleLabel (unitLabel, 13.0f, juce::Font::plain, captureui::kText);
    addAndMakeVisible (unitLabel);
}

SessionTab::~SessionTab()
{
    // The callback captures this page, so a pending save is dropped here before the members it
    // reads go.
    notesSave.stopTimer();
}

void SessionTab::setUnitChooser (juce::ComboBox& chooser)
{
    // Kept as a plain pointer that resized uses later, so the chooser has to outlive this page's
    // layouts.
    unitChooser = &chooser;
    addAndMakeVisible (chooser);
    resized();
}

void SessionTab::setDeletedCount (int count)
{
    // Set before the early return below, so going from 2 to 3 still updates the number.
    deletedLink.setButtonText (korvell::appkit::i18n::fill (tr ("Deleted ({n})..."), { { "n", juce::String (count) } }));
    const bool show = count > 0;
    if (show == deletedLink.isVisible())
        return;
    deletedLink.setVisible (show);
    // The list gives up 38 pixels at its bottom to a visible link and takes them back from a
    // hidden one.
    resized();
}

void SessionTab::setImportVisible (bool visible)
{
    importButton.setVisible (visible);
    captions[3].setVisible (visible);
    resized();
}

void SessionTab::notesEdited()
{
    // Every keystroke moves the deadline, so only a pause saves.
    notesSave.startTimer (kNotesSaveMs);
}

void SessionTab::notesLeft()
{
    // Without this a pending timer would send the same text a second time.
    notesSave.stopTimer();
    if (onNotes)
        onNotes (notes.getText());
}

void SessionTab::paint (juce::Graphics& g)
{
    g.fillAll (captureui::kBg);
}

void SessionTab::resized()
{
    const int w = getWidth(), h = getHeight();
    auto area = getLocalBounds().withTrimmedTop (8).reduced (kSide, 0);
    const int inner = area.getWidth();

    title.setBounds (area.removeFromTop (16));
    area.removeFromTop (4);
    nameLabel.setBounds (area.removeFromTop (32));
    area.removeFromTop (18);

    // Placed from the page's bottom; the 64 taken from the area leave 8 pixels between the columns
    // and the footer.
    footer.setBounds (kSide, h - 56, std::max (0, w - 2 * kSide), 40);
    area.removeFromBottom (64);

    // Between 956 and 1116 the column's left edge stays at 668 and the growth goes to the list: at
    // 1000 it is 972 - 668 = 304 wide.
    int rightWidth = w < kNarrowPage ? kNarrowColumn : std::min (w - kSide, kWidestPage) - kLeftKeep;
    // On a page too narrow for 260 the column takes the whole inner width and leaves the left side
    // nothing.
    rightWidth = std::max (0, std::min (rightWidth, inner));
    auto right = area.removeFromRight (rightWidth);
    listTitle.setBounds (right.removeFromTop (16));
    right.removeFromTop (6);
    if (deletedLink.isVisible())
    {
        auto slot = right.removeFromBottom (34);
        const int linkWidth = std::min (right.getWidth(), 160);
        deletedLink.setBounds (slot.getRight() - linkWidth, slot.getY(), linkWidth, std::min (26, slot.getHeight()));
        right.removeFromBottom (4);
    }
    right.removeFromBottom (8);
    sessionList.setBounds (right);

    area.removeFromRight (24);
    auto left = area;
    const int leftWidth = left.getWidth();
    cabForm.setBounds (left.removeFromTop (124).withWidth (std::min (leftWidth, 1000)));
    left.removeFromTop (10);
    auto unitRow = left.removeFromTop (28);
    unitLabel.setBounds (unitRow.removeFromLeft (std::min (leftWidth, 190)));
    // Taken with or without a chooser, so the rows below don't move when one arrives.
    const auto unitSlot = unitRow.removeFromLeft (90);
    if (unitChooser != nullptr)
        unitChooser->setBounds (unitSlot.withSizeKeepingCentre (unitSlot.getWidth(), std::min (26, unitSlot.getHeight())));
    left.removeFromTop (12);
    notesTitle.setBounds (left.removeFromTop (16));
    left.removeFromTop (4);
    notes.setBounds (left.removeFromTop (84));
    left.removeFromTop (18);

    const std::array<juce::TextButton*, 4> buttons { &newButton, &cloneButton, &packButton, &importButton };
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        if (! buttons[i]->isVisible())
            continue;
        auto row = left.removeFromTop (34);
        buttons[i]->setBounds (row.removeFromLeft (std::min (leftWidth, 170)));
        row.removeFromLeft (16);
        captions[i].setBounds (row);
        left.removeFromTop (10);
    }
    left.removeFromTop (8);
    // Comes last, so on a low page the status is the first to lose its height.
    status.setBounds (left.removeFromTop (60));
}

void SessionTab::showStatus (const juce::String& text, bool success)
{
    status.setColour (juce::Label::textColourId, success ? captureui::kGreen : captureui::kAmber);
    status.setText (text, juce::dontSendNotification);
}

void SessionTab::clearFailureOf (const juce::String& action)
{
    // The colon keeps a shorter action name from matching: "Import" leaves "Import IRs: ..."
    // standing. The action must be worded as in the status, translation included.
    if (status.getText().startsWith (action + ":"))
        status.setText ({}, juce::dontSendNotification);
}
