/*
 * Shows deleted sessions in a list box whose rows carry their own buttons, and passes each request
 * to the owner's callbacks. setRows stores the rows and makes the list box ask for its row views
 * again through refreshComponentForRow. Views are reused for different rows, so each one is told
 * its current index and reports that index when clicked. A click changes nothing here: the rows
 * stay as they are until setRows is called again.
 */
#include "app/session/DeletedSessionsPanel.h"

#include "app/widgets/CaptureUi.h"
#include "model/Tr.h"

namespace
{
using vesk::tr;

void styleLabel (juce::Label& label, float height, int style, juce::Colour colour)
{
    label.setFont (juce::Font (height, style));
    label.setColour (juce::Label::textColourId, colour);
    // Lets clicks on the text pass through to the component beneath.
    label.setInterceptsMouseClicks (false, false);
    label.setBorderSize ({});
}
}

DeletedSessionsPanel::RowView::RowView (DeletedSessionsPanel& owner) : panel (owner)
{
    styleLabel (name, 13.0f, juce::Font::bold, captureui::kText);
    styleLabel (info, 12.0f, juce::Font::plain, captureui::kDim);
    restore.setButtonText (tr ("Restore"));
    forget.setButtonText (tr ("Delete forever"));
    forget.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffd0605eu));
    // Reads `row` at the time of the click, so a reused view reports the row it shows now.
    restore.onClick = [this]
    {
        if (panel.onRestore)
            panel.onRestore (row);
    };
    forget.onClick = [this]
    {
        if (panel.onForget)
            panel.onForget (row);
    };
    for (auto* child : std::initializer_list<juce::Component*> { &name, &info, &restore, &forget })
        addAndMakeVisible (child);
}

void DeletedSessionsPanel::RowView::show (int index, const Row& shownRow)
{
    row = index;
    name.setText (shownRow.name, juce::dontSendNotification);
    info.setText (shownRow.info, juce::dontSendNotification);
}

void DeletedSessionsPanel::RowView::paint (juce::Graphics& g)
{
    g.setColour (captureui::kEdge);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void DeletedSessionsPanel::RowView::resized()
{
    auto area = getLocalBounds().reduced (8, 4);
    // Centres the 26 pixel buttons: in a row 40 high the centre is 20, so they run from 7 to 33.
    const int buttonY = area.getCentreY() - 13;
    auto buttons = area;
    const auto forgetArea = buttons.removeFromRight (120);
    forget.setBounds (forgetArea.getX(), buttonY, forgetArea.getWidth(), 26);
    buttons.removeFromRight (8);
    const auto restoreArea = buttons.removeFromRight (90);
    restore.setBounds (restoreArea.getX(), buttonY, restoreArea.getWidth(), 26);
    buttons.removeFromRight (8);
    // The buttons have been cut from the right, so what remains is the width free for text; name
    // and info share its height equally.
    auto labels = area.withWidth (buttons.getWidth());
    name.setBounds (labels.removeFromTop (labels.getHeight() / 2));
    info.setBounds (labels);
}

DeletedSessionsPanel::DeletedSessionsPanel()
{
    note.setText (tr ("Deleted sessions keep everything until you delete them forever."), juce::dontSendNotification);
    styleLabel (note, 13.0f, juce::Font::plain, captureui::kDim);
    emptyNote.setText (tr ("No deleted sessions."), juce::dontSendNotification);
    styleLabel (emptyNote, 13.0f, juce::Font::plain, captureui::kDim);
    emptyNote.setJustificationType (juce::Justification::centred);
    emptyButton.setButtonText (tr ("Empty"));
    emptyButton.setTooltip (tr ("Delete every session here forever"));
    emptyButton.onClick = [this]
    {
        if (onEmpty)
            onEmpty();
    };
    list.setModel (this);
    list.setRowHeight (40);
    list.setColour (juce::ListBox::backgroundColourId, captureui::kPanel);
    list.setColour (juce::ListBox::outlineColourId, captureui::kEdge);
    list.setOutlineThickness (1);

    addAndMakeVisible (note);
    // Added hidden; setRows shows it when there are no rows.
    addChildComponent (emptyNote);
    addAndMakeVisible (emptyButton);
    addAndMakeVisible (list);
    // Comes last because setting the size runs resized, which lays out the children.
    setSize (kWidth, kHeight);
}

DeletedSessionsPanel::~DeletedSessionsPanel()
{
    // The list holds a plain pointer to this panel as its model and is destroyed after this body,
    // so it must let go first.
    list.setModel (nullptr);
}

void DeletedSessionsPanel::setRows (std::vector<Row> newRows)
{
    shown = std::move (newRows);
    emptyButton.setEnabled (! shown.empty());
    emptyNote.setVisible (shown.empty());
    // The note covers the same area as the list, which was added later and would hide it. False
    // means it does not activate or take focus.
    if (shown.empty())
        emptyNote.toFront (false);
    list.updateContent();
    list.repaint();
}

void DeletedSessionsPanel::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);
}

void DeletedSessionsPanel::resized()
{
    auto area = getLocalBounds().reduced (12);
    auto top = area.removeFromTop (28);
    emptyButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 100)));
    top.removeFromRight (12);
    note.setBounds (top);
    area.removeFromTop (10);
    list.setBounds (area);
    emptyNote.setBounds (area);
}

int DeletedSessionsPanel::getNumRows()
{
    return static_cast<int> (shown.size());
}

// The list box hands over ownership of `existing`: it must be returned or deleted here, or it
// leaks. The box also asks for rows past the end, which get no view.
juce::Component* DeletedSessionsPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* view = dynamic_cast<RowView*> (existing);
    // Only a component of another type is deleted here; a null `existing` makes this a harmless
    // no-op.
    if (view == nullptr)
        delete existing;
    if (row < 0 || row >= getNumRows())
    {
        delete view;
        return nullptr;
    }
    if (view == nullptr)
        view = new RowView (*this);
    view->show (row, shown[static_cast<std::size_t> (row)]);
    return view;
}
