/*
 * Builds the pack form, lays it out and turns its events into the owner's callbacks. An edit, a
 * tick or a licence choice ends in onChange; the owner hands problems back through setProblems,
 * and the button can save only while that list is empty. During a run showBusy locks the fields,
 * makes the same button cancel, and starts a timer that copies the shared progress into the value
 * the bar draws. The take list keeps its ticks in its toggles, so rows() has to be asked for the
 * current choice.
 */
#include "app/packs/PackDialog.h"

#include "kit/appkit/Brand.h"
#include "model/Tr.h"

namespace vesk::ui
{
namespace
{
namespace brand = korvell::appkit::brand;

constexpr int kInset = 14;
constexpr int kLabelWidth = 82;
constexpr int kMaxShortChars = 200;
constexpr int kMaxLongChars = 20000;
// A longer problem list scrolls, so that it cannot push the takes out of the dialog.
constexpr int kProblemsMaxHeight = 182;
constexpr int kProgressTimerMs = 50;
constexpr float kDimmedAlpha = 0.45f;
// A take has three such lines, 72 in all, which leaves 8 of the 80 in kRowHeight as space before
// the next take.
constexpr int kRowPart = 24;
// With kListLabelWidth this makes the 76 that layLine subtracts from the row width; a change to
// either must be carried over there.
constexpr int kMicsIndent = 24;
constexpr int kListLabelWidth = 52;
constexpr int kToggleMaxWidth = 220;

// The deed of the licence: its official summary page, which links its legal code.
constexpr const char* kCcByAddress = "https://creativecommons.org/licenses/by/4.0/";

void styleSection (juce::Label& label, const char* text)
{
    label.setText (tr (text), juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, brand::lilac);
}

void styleEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2b2f36));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff808080).withAlpha (0.4f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, brand::violet);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
}

void makeLong (juce::TextEditor& editor)
{
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setInputRestrictions (kMaxLongChars);
}

std::unique_ptr<juce::Label> smallLabel (const char* text)
{
    auto label = std::make_unique<juce::Label>();
    label->setText (tr (text), juce::dontSendNotification);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colours::grey);
    return label;
}

std::unique_ptr<juce::ToggleButton> toggle (const juce::String& text, bool on)
{
    auto button = std::make_unique<juce::ToggleButton> (text);
    button->setToggleState (on, juce::dontSendNotification);
    return button;
}

// A line of toggles after its label: each as wide as the row less 76 divided among them, at most
// 220 and at most what is left.
void layLine (juce::Rectangle<int> line, juce::Label& label, std::vector<std::unique_ptr<juce::ToggleButton>>& toggles, int rowWidth)
{
    line.removeFromLeft (kMicsIndent);
    label.setBounds (line.removeFromLeft (kListLabelWidth));
    // At least 1, so a take with no mics or no mixes does not divide by zero.
    const auto count = std::max<int> (1, static_cast<int> (toggles.size()));
    // For a row 740 wide, 664 remain: four toggles get 166 each, while three would get 221 and are
    // held to 220.
    const auto each = std::min (kToggleMaxWidth, std::max (0, rowWidth - 76) / count);
    for (auto& t : toggles)
        t->setBounds (line.removeFromLeft (std::min (each, line.getWidth())));
}
}

//==============================================================================
PackDialog::TakeList::~TakeList()
{
    while (! rowViews.empty())
        rowViews.pop_back();
}

void PackDialog::TakeList::set (std::vector<TakeRow> rows, std::function<void()> changed)
{
    // The old toggles leave the list before they are destroyed, and the new rows then start from
    // an empty list.
    removeAllChildren();
    while (! rowViews.empty())
        rowViews.pop_back();

    for (auto& row : rows)
    {
        RowView view;
        view.take = toggle (row.label, row.ticked);
        view.micsLabel = smallLabel ("Mics");
        view.mixesLabel = smallLabel ("Mixes");
        for (const auto& mic : row.mics)
        {
            view.mics.push_back (toggle (mic.name, mic.ticked));
            view.mics.back()->setTooltip (mic.tooltip);
        }
        for (const auto& mix : row.mixes)
            view.mixes.push_back (toggle (mix.name, mix.ticked));
        // The row is moved only now, after its label, mics and mixes have been read to build the
        // toggles.
        view.row = std::move (row);
        rowViews.push_back (std::move (view));
    }

    // One handler serves each toggle in the list. It dims first, so the list already looks right
    // when the owner reacts. It holds its own copy of changed, which may be empty.
    const auto clicked = [this, changed]
    {
        dim();
        if (changed)
            changed();
    };
    for (auto& view : rowViews)
    {
        std::vector<juce::Component*> all { view.take.get(), view.micsLabel.get(), view.mixesLabel.get() };
        view.take->onClick = clicked;
        for (auto& t : view.mics)
        {
            t->onClick = clicked;
            all.push_back (t.get());
        }
        for (auto& t : view.mixes)
        {
            t->onClick = clicked;
            all.push_back (t.get());
        }
        for (auto* c : all)
            addAndMakeVisible (c);
    }

    dim();
    // setSize calls resized only when the size really changes. Replacing three takes with three
    // others keeps the height at 240, so without the explicit call below the new toggles would
    // have no bounds.
    setSize (getWidth(), kRowHeight * static_cast<int> (rowViews.size()));
    resized();
}

std::vector<PackDialog::TakeRow> PackDialog::TakeList::rows() const
{
    std::vector<TakeRow> out;
    for (const auto& view : rowViews)
    {
        // Works on a copy: the stored row keeps the ticks it was handed, and the toggles supply
        // the current ones. Toggles were made in the order of the row's mics and mixes, so equal
        // indexes belong together.
        auto row = view.row;
        row.ticked = view.take->getToggleState();
        for (std::size_t j = 0; j < row.mics.size() && j < view.mics.size(); ++j)
            row.mics[j].ticked = view.mics[j]->getToggleState();
        for (std::size_t k = 0; k < row.mixes.size() && k < view.mixes.size(); ++k)
            row.mixes[k].ticked = view.mixes[k]->getToggleState();
        out.push_back (std::move (row));
    }
    return out;
}

void PackDialog::TakeList::dim()
{
    for (auto& view : rowViews)
    {
        // Only the look changes. The mics and mixes of an unticked take keep their own ticks, so
        // ticking the take again brings the same choice back.
        const auto alpha = view.take->getToggleState() ? 1.0f : kDimmedAlpha;
        for (auto& t : view.mics)
            t->setAlpha (alpha);
        for (auto& t : view.mixes)
            t->setAlpha (alpha);
        view.micsLabel->setAlpha (alpha);
        view.mixesLabel->setAlpha (alpha);
    }
}

void PackDialog::TakeList::resized()
{
    auto area = getLocalBounds();
    const auto width = area.getWidth();
    for (auto& view : rowViews)
    {
        auto row = area.removeFromTop (std::min (kRowHeight, area.getHeight()));
        view.take->setBounds (row.removeFromTop (std::min (kRowPart, row.getHeight())));
        layLine (row.removeFromTop (std::min (kRowPart, row.getHeight())), *view.micsLabel, view.mics, width);
        layLine (row.removeFromTop (std::min (kRowPart, row.getHeight())), *view.mixesLabel, view.mixes, width);
    }
}

//==============================================================================
PackDialog::PackDialog()
{
    styleSection (titleLabel, "Title");
    styleSection (authorLabel, "Author");
    styleSection (licenceLabel, "Licence");
    styleSection (creditsLabel, "Credits");
    styleSection (notesLabel, "Notes");
    styleSection (takesLabel, "Takes, mics and mixes in the pack");

    for (auto* editor : { &title, &author, &licence, &credits, &notes })
    {
        styleEditor (*editor);
        // The pointer is captured by value, since the loop variable is gone by the time someone
        // types; the editors it points to are members.
        editor->onTextChange = [this, editor] { edited (*editor); };
    }
    title.setInputRestrictions (kMaxShortChars);
    author.setInputRestrictions (kMaxShortChars);
    title.setTooltip (tr ("What the pack is called: its zip, its folder and the session it becomes for whoever opens it."));
    author.setTooltip (tr ("Your name or brand - on the pack's card and in its report. The file names start with the Export page's Code."));
    makeLong (licence);
    makeLong (credits);
    makeLong (notes);
    credits.setTextToShowWhenEmpty (tr ("Optional: who played, whose amp, whose room"), juce::Colours::grey);
    notes.setTextToShowWhenEmpty (tr ("Optional: anything a guitarist should know"), juce::Colours::grey);

    // The ids are the numbers licenceText takes, and 3 stands for free text. ComboBox uses 0 for
    // no selection, so no item can have it.
    licenceChoice.addItem (tr ("CC BY 4.0 - any use, credit the author"), 1);
    licenceChoice.addItem (tr ("Free for music - the IRs not to be sold or shared"), 2);
    licenceChoice.addItem (tr ("My own words"), 3);
    licenceChoice.setTextWhenNothingSelected (tr ("Pick a licence, or write your own"));
    licenceChoice.onChange = [this] { applyLicenceChoice(); };

    ratesLine.setFont (juce::Font (12.0f));
    ratesLine.setColour (juce::Label::textColourId, juce::Colours::grey);

    // False keeps the viewport from deleting its content, which is a member of this dialog; the
    // same holds for the problems below.
    takeView.setViewedComponent (&takeList, false);
    takeView.setScrollBarsShown (true, false);
    problemView.setViewedComponent (&problems, false);
    problemView.setScrollBarsShown (true, false);

    button.setButtonText (tr ("Save pack..."));
    button.setColour (juce::TextButton::buttonColourId, brand::orange.darker (0.28f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.onClick = [this] { saveClicked(); };

    status.setFont (juce::Font (13.0f));
    status.setJustificationType (juce::Justification::topLeft);

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &authorLabel, &licenceLabel, &creditsLabel, &notesLabel,
                                                             &takesLabel, &ratesLine, &status, &title, &author, &licence,
                                                             &credits, &notes, &licenceChoice, &button, &takeView, &problemView })
        addAndMakeVisible (c);
    // Added hidden; showBusy makes it visible for the length of a run.
    addChildComponent (progressBar);

    // Comes last because it triggers resized, which places the children added above.
    setSize (kWidth, kHeight);
}

PackDialog::~PackDialog()
{
    // The polling ends before the progress it reads is let go.
    stopTimer();
    progressSource.reset();
}

juce::String PackDialog::licenceText (int choice)
{
    // These texts also serve as keys: a licence counts as a preset only if it equals one of them
    // exactly. After a change of wording, packs saved with the old text show as own words.
    if (choice == 1)
        return tr ("Licensed under Creative Commons Attribution 4.0 International (CC BY 4.0): you may share and adapt "
                   "these impulse responses for any purpose, commercial use included, as long as you credit the author "
                   "and say if you changed them. The licence's own text governs: ")
               + kCcByAddress;
    if (choice == 2)
        return tr ("Free to use in any music, including commercial recordings. The impulse responses themselves, changed "
                   "or not, may not be sold, shared, or included in another product or collection.");
    return {};
}

void PackDialog::edited (juce::TextEditor& editor)
{
    // The choice is brought in line first, so the owner finds text and choice agreeing when
    // onChange runs.
    if (&editor == &licence)
        syncLicenceChoice();
    if (onChange)
        onChange();
}

void PackDialog::syncLicenceChoice()
{
    const auto text = licence.getText();
    if (text.trim().isEmpty())
    {
        licenceChoice.setSelectedId (0, juce::dontSendNotification);
        return;
    }
    // Moves only towards 3. Changing one character of preset 1 selects 3, and so does typing with
    // nothing selected, because licenceText (0) is empty. Once at 3 it stays there, even if the
    // text comes to equal a preset. Silent, so applyLicenceChoice does not send a second onChange.
    const auto current = licenceChoice.getSelectedId();
    if (current != 3 && text != licenceText (current))
        licenceChoice.setSelectedId (3, juce::dontSendNotification);
}

void PackDialog::applyLicenceChoice()
{
    const auto choice = licenceChoice.getSelectedId();
    if (choice == 1 || choice == 2)
    {
        // Set without a change message, which would go through edited and send onChange twice for
        // one choice.
        licence.setText (licenceText (choice), false);
    }
    else if (choice == 3)
    {
        // A preset text is cleared to make room, while words the user has already written are
        // kept.
        if (licence.getText() == licenceText (1))
            licence.setText ({}, false);
        if (licence.getText() == licenceText (2))
            licence.setText ({}, false);
        // A component can take the keyboard focus only while it is on screen.
        if (licence.isShowing())
            licence.grabKeyboardFocus();
    }
    if (onChange)
        onChange();
}

void PackDialog::saveClicked()
{
    if (! busy)
    {
        if (onSave)
            onSave();
        return;
    }
    // Cancelling is only a request: busy stays true and the button stays off, so a second click
    // cannot repeat it. The owner ends the run with showBusy, which gives the button its next text
    // and state.
    button.setButtonText (tr ("Cancelling..."));
    button.setEnabled (false);
    if (onCancel)
        onCancel();
}

void PackDialog::setTakes (std::vector<TakeRow> rows)
{
    // onChange is looked up at each click, so the owner may set or replace it after the takes are
    // in.
    takeList.set (std::move (rows), [this] { if (onChange) onChange(); });
    layoutLists();
}

void PackDialog::setProblems (std::vector<ExportGateList::Row> rows)
{
    problems.setRows (std::move (rows));
    updateButton();
    // The height of the problem view depends on its rows, and the takes get what it leaves, so the
    // whole dialog is laid out again.
    resized();
}

void PackDialog::updateButton()
{
    // While busy the button means cancel and must work whatever the problems are; otherwise a
    // single problem row blocks saving.
    button.setEnabled (busy || problems.rowCount() == 0);
}

void PackDialog::showBusy (bool on, std::shared_ptr<std::atomic<double>> progress)
{
    // Set before updateButton, which reads it. The progress is shared, so the value stays valid
    // for as long as either side holds it, and the bar starts again from 0.
    busy = on;
    progressSource = std::move (progress);
    progressValue = 0.0;
    progressBar.setVisible (busy);

    button.setButtonText (busy ? tr ("Cancel") : tr ("Save pack..."));
    updateButton();
    // The main button is left out of this list, because it has to stay usable for cancelling.
    for (auto* c : std::initializer_list<juce::Component*> { &title, &author, &licence, &licenceChoice, &credits, &notes,
                                                             &takeView, &problemView })
        c->setEnabled (! busy);

    if (busy)
        startTimer (kProgressTimerMs);
    else
        stopTimer();
    resized();
}

void PackDialog::timerCallback()
{
    // The bar draws from progressValue by reference, so the atomic is copied here on the message
    // thread and the bar never touches a value that another thread may be writing. With no source
    // the bar stays where it was.
    if (progressSource)
        progressValue = progressSource->load();
}

void PackDialog::setStatus (const juce::String& text, bool ok)
{
    status.setText (text, juce::dontSendNotification);
    // The tooltip carries the whole sentence in case it does not fit the label's 46 pixels.
    status.setTooltip (text);
    status.setColour (juce::Label::textColourId,
                      ok ? juce::Colour (0xff90ee90) : juce::Colour (0xffff0000).withAlpha (0.9f).brighter (0.4f));
}

void PackDialog::parentHierarchyChanged()
{
    // This is also called when the dialog is put into a window or something above it changes; only
    // a missing parent means it was taken out.
    if (getParentComponent() == nullptr && onClosed)
        onClosed();
}

void PackDialog::layoutLists()
{
    // The scroll bar's width is set aside even when no bar shows, so the rows do not shift when it
    // appears. The viewports need their bounds before this runs.
    const auto takeWidth = std::max (0, takeView.getWidth() - takeView.getScrollBarThickness());
    takeList.setSize (takeWidth, TakeList::kRowHeight * static_cast<int> (takeList.views().size()));
    const auto problemWidth = std::max (0, problemView.getWidth() - problemView.getScrollBarThickness());
    problems.setSize (problemWidth, problems.totalHeight (problemWidth));
}

void PackDialog::resized()
{
    auto area = getLocalBounds().reduced (kInset);
    // Heights are clamped to what is left, so in a dialog that is too small the later parts shrink
    // to nothing instead of overlapping.
    const auto take = [&area] (int height) { return area.removeFromTop (std::min (height, area.getHeight())); };
    const auto gap = [&take] (int height) { take (height); };

    const auto shortRow = [&] (juce::Label& label, juce::TextEditor& editor)
    {
        auto row = take (26);
        label.setBounds (row.removeFromLeft (std::min (kLabelWidth, row.getWidth())).withHeight (std::min (24, row.getHeight())));
        editor.setBounds (row);
    };
    shortRow (titleLabel, title);
    gap (6);
    shortRow (authorLabel, author);
    gap (6);
    {
        auto row = take (26);
        licenceLabel.setBounds (row.removeFromLeft (std::min (kLabelWidth, row.getWidth())));
        licenceChoice.setBounds (row.removeFromLeft (std::min (380, row.getWidth())));
    }
    gap (4);
    {
        auto row = take (58);
        row.removeFromLeft (std::min (kLabelWidth, row.getWidth()));
        licence.setBounds (row);
    }
    gap (6);
    const auto longRow = [&] (juce::Label& label, juce::TextEditor& editor)
    {
        auto row = take (40);
        label.setBounds (row.removeFromLeft (std::min (kLabelWidth, row.getWidth())).withHeight (std::min (24, row.getHeight())));
        editor.setBounds (row);
    };
    longRow (creditsLabel, credits);
    gap (6);
    longRow (notesLabel, notes);
    gap (10);
    takesLabel.setBounds (take (20));
    ratesLine.setBounds (take (20));
    gap (4);

    const auto fromBottom = [&area] (int height) { return area.removeFromBottom (std::min (height, area.getHeight())); };
    // Placed from the bottom edge upwards, so the status comes first here and lowest on screen.
    status.setBounds (fromBottom (46));
    fromBottom (6);
    {
        auto row = fromBottom (36);
        button.setBounds (row.removeFromRight (std::min (200, row.getWidth())).reduced (0, 2));
        row.removeFromRight (std::min (12, row.getWidth()));
        progressBar.setBounds (row.reduced (0, 6));
    }
    fromBottom (8);

    // The same width as in layoutLists, because row heights depend on it; a different one would
    // make the view too short or too tall for its text.
    const auto problemWidth = std::max (0, area.getWidth() - problemView.getScrollBarThickness());
    int natural = 0;
    for (int i = 0; i < problems.rowCount(); ++i)
        natural += problems.rowHeight (i, problemWidth);
    natural = std::min (natural, kProblemsMaxHeight);
    problemView.setVisible (natural > 0);
    if (natural > 0)
    {
        problemView.setBounds (fromBottom (natural));
        fromBottom (8);
    }
    // The takes get the rest. At 760 high, 732 lie within the inset; the top parts use 298 and the
    // bottom ones 96, which leaves 338. A full problem list with its gap takes 190 of that,
    // leaving 148, a little under two takes.
    takeView.setBounds (area);
    layoutLists();
}
}
