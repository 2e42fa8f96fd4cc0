/*
 * Shows one label per row, with a confirming toggle where the row allows it, and reports a tick
 * through onUseCurrentRig. rows, labels and toggles run in parallel by index, with a null toggle
 * where a row has none. A tick starts a hold that disables the toggles until the double-click time
 * is over and no mouse button is down; the timer ends it. The hold outlives setRows(), so a second
 * click can't confirm a row that has moved under the pointer.
 */
#include "app/export/ExportGateList.h"

#include "model/Tr.h"

#include <cmath>

namespace
{
constexpr float kFontHeight = 13.0f;

// A tick stays held past a double click's reach and a little longer.
constexpr int kHoldExtraMs = 150;
constexpr int kHoldRecheckMs = 20;
}

ExportGateList::~ExportGateList()
{
    stopTimer();
}

void ExportGateList::setRows (std::vector<Row> newRows)
{
    removeAllChildren();
    labels.clear();
    toggles.clear();
    rows = std::move (newRows);

    for (const auto& row : rows)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), row.text);
        label->setTooltip (row.text);
        label->setFont (juce::Font (kFontHeight));
        label->setColour (juce::Label::textColourId, juce::Colours::red.withAlpha (0.9f).brighter (0.4f));
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));

        std::unique_ptr<juce::ToggleButton> toggle;
        if (row.canConfirm)
        {
            toggle = std::make_unique<juce::ToggleButton> (vesk::tr ("Shot with the current rig"));
            toggle->setToggleState (false, juce::dontSendNotification);
            // A list rebuilt during a hold starts disabled; timerCallback() enables it later.
            toggle->setEnabled (! hold);
            toggle->setTooltip (vesk::tr ("This take was shot with the rig the cabinet form states now: it takes that rig, and is exported."));
            auto* raw = toggle.get();
            // Copied, because row refers into rows, which the next setRows() replaces.
            const auto takeId = row.takeId;
            toggle->onClick = [this, raw, takeId] { tick (*raw, takeId); };
            addAndMakeVisible (*toggle);
        }
        // Added even when null, to keep the index in step with rows.
        toggles.push_back (std::move (toggle));
    }

    setSize (getWidth(), totalHeight (getWidth()));
    // setSize() lays out only when the size changes, and the new children need bounds even when it
    // doesn't.
    resized();
}

int ExportGateList::rowHeight (int index, int width) const
{
    if (index < 0 || index >= rowCount())
        return 0;
    const auto& row = rows[static_cast<std::size_t> (index)];
    // The text wraps in the width the toggle leaves, as in resized(); the minimum of 50 keeps the
    // layout width positive.
    const int available = std::max (50, row.canConfirm ? width - kToggleWidth : width);

    juce::AttributedString text;
    text.setText (row.text);
    text.setFont (juce::Font (kFontHeight));
    juce::TextLayout layout;
    layout.createLayout (text, static_cast<float> (available - 10));
    const int lines = std::max (1, layout.getNumLines());

    const int h = static_cast<int> (std::ceil (juce::Font (kFontHeight).getHeight() * static_cast<float> (lines)));
    // One line of 13 gives 26, which holds the toggle's 22 pixels and its offset of 2; two lines
    // give 26 + 12 = 38.
    return h < 15 ? 26 : h + 12;
}

int ExportGateList::totalHeight (int width) const
{
    int sum = 0;
    for (int i = 0; i < rowCount(); ++i)
        sum += rowHeight (i, width);
    return sum;
}

juce::ToggleButton* ExportGateList::toggleOf (int index) const
{
    // Null both for an index out of range and for a row without a toggle.
    return index >= 0 && index < rowCount() ? toggles[static_cast<std::size_t> (index)].get() : nullptr;
}

juce::Label* ExportGateList::labelOf (int index) const
{
    return index >= 0 && index < rowCount() ? labels[static_cast<std::size_t> (index)].get() : nullptr;
}

void ExportGateList::resized()
{
    auto area = getLocalBounds();
    const int width = getWidth();
    for (int i = 0; i < rowCount(); ++i)
    {
        auto row = area.removeFromTop (std::min (rowHeight (i, width), area.getHeight()));
        if (auto* toggle = toggleOf (i))
        {
            const int toggleWidth = width > 0 ? std::min (kToggleWidth, width) : 0;
            toggle->setBounds (row.getRight() - toggleWidth, row.getY() + 2, toggleWidth, 22);
            labelOf (i)->setBounds (row.withWidth (std::max (0, row.getWidth() - toggleWidth)));
        }
        else
        {
            labelOf (i)->setBounds (row);
        }
    }
}

void ExportGateList::tick (juce::ToggleButton& toggle, long long takeId)
{
    if (! toggle.getToggleState())
        return;
    // A tick that arrives during the hold is taken back and not reported.
    if (hold)
    {
        toggle.setToggleState (false, juce::dontSendNotification);
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    holdDeadline = now + static_cast<juce::uint32> (juce::MouseEvent::getDoubleClickTimeout() + kHoldExtraMs);
    hold = true;
    enableToggles (false);
    startTimer (std::max (1, static_cast<int> (holdDeadline - now)));

    // Called later because the callback may rebuild the rows and so destroy the toggle whose
    // onClick is still running; the weak reference covers the list itself being deleted first.
    juce::WeakReference<ExportGateList> weak (this);
    juce::MessageManager::callAsync ([weak, takeId]
    {
        if (auto* list = weak.get(); list != nullptr && list->onUseCurrentRig)
            list->onUseCurrentRig (takeId);
    });
}

void ExportGateList::timerCallback()
{
    if (hold)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The signed difference stays right when the millisecond counter wraps: negative before
        // the deadline, zero or more from it on.
        const auto left = static_cast<juce::int32> (now - holdDeadline);
        const bool mouseDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        if (mouseDown || left < 0)
        {
            // With 130 ms left it waits 130 ms; past the deadline with a button still down it
            // looks again every 20 ms.
            startTimer (left < 0 ? std::max (kHoldRecheckMs, static_cast<int> (-left)) : kHoldRecheckMs);
            return;
        }
        hold = false;
    }
    stopTimer();
    // Reaches the toggles that exist now, including those made during the hold.
    enableToggles (true);
}

void ExportGateList::enableToggles (bool on)
{
    for (auto& toggle : toggles)
        if (toggle != nullptr)
            toggle->setEnabled (on);
}
