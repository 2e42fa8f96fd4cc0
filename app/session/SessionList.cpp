/*
 * Draws the session rows by hand and sorts clicks into open and delete by where on the row they
 * land. setRows swaps the rows that the list box reads back through getNumRows and
 * paintListBoxItem; a click runs through listBoxItemClicked to clickRow. A click changes no row
 * here: the owner answers the callback and calls setRows again.
 */
#include "app/session/SessionList.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"

SessionList::SessionList()
{
    list.setModel (this);
    list.setRowHeight (kRowHeight);
    list.setColour (juce::ListBox::backgroundColourId, captureui::kPanel);
    list.setColour (juce::ListBox::outlineColourId, captureui::kEdge);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);
}

SessionList::~SessionList()
{
    // The list keeps a plain pointer to this model, so it is cut before the members go.
    list.setModel (nullptr);
}

void SessionList::setRows (std::vector<Row> newRows)
{
    shown = std::move (newRows);
    list.updateContent();
    list.repaint();
}

void SessionList::resized()
{
    list.setBounds (getLocalBounds());
}

int SessionList::getNumRows()
{
    return static_cast<int> (shown.size());
}

void SessionList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // JUCE may ask for a row past the last one.
    if (row < 0 || row >= getNumRows())
        return;
    const auto& item = shown[static_cast<std::size_t> (row)];
    const auto violet = korvell::appkit::brand::violet;

    if (item.current)
    {
        g.fillAll (violet.withAlpha (0.18f));
        g.setColour (violet);
        g.fillRect (0, 0, 3, height);
    }

    g.setFont (juce::Font (13.0f, item.current ? juce::Font::bold : juce::Font::plain));
    g.setColour (item.current ? captureui::kText : captureui::kChipText);
    g.drawText (item.name, 12, 0, width - 158, height, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (12.0f));
    g.setColour (captureui::kDim);
    g.drawText (item.date, width - 148, 0, 110, height, juce::Justification::centredRight, true);

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colour (0xffd0605eu).withAlpha (0.85f));
    g.drawText (juce::String::fromUTF8 ("\xc3\x97"), width - 28, 0, 22, height, juce::Justification::centred, false);
}

void SessionList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    clickRow (row, event.getEventRelativeTo (&list).x);
}

void SessionList::clickRow (int row, int x)
{
    if (row < 0 || row >= getNumRows())
        return;
    // At a row width of 400 the cross begins at 372: 371 opens, 372 deletes. The cross is painted
    // from width - 28, so keep both in step.
    if (x < list.getVisibleRowWidth() - kCrossColumn)
    {
        if (! shown[static_cast<std::size_t> (row)].current && onOpen)
            onOpen (row);
    }
    else if (onDelete)
        onDelete (row);
}
