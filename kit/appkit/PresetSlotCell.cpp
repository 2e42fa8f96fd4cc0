/*
 * Shows the name of the current entry and turns clicks into requests to the owner. An arrow works
 * out the neighbouring place with stepFrom and passes it to the handler; the name shown stays as
 * it is until the owner answers with setModel. That call measures the names and reports whether
 * the widest changed, so that the owner can grant a new width through setAvailableWidth. Both
 * calls end in layOut, which gives the name button the smaller of the granted and the wanted
 * width.
 */
#include "kit/appkit/PresetSlotCell.h"

#include "kit/appkit/TrackedText.h"
#include "kit/appkit/Utf8Text.h"

namespace korvell::appkit::chrome
{
namespace
{
constexpr float kNameFontHeight = 12.0f;
constexpr int kArrowWidth = 18;
constexpr int kNameX = 40;
constexpr int kNameInsetY = 4;
// A name button never shrinks below the room of its own edges.
constexpr int kNamePad = 4;
constexpr float kPrefixGap = 0.45f;
constexpr float kDotPx = 4.0f;

bool sameEntries (const SlotModel& a, const SlotModel& b)
{
    if (a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].group != b.entries[i].group || a.entries[i].name != b.entries[i].name)
            return false;
    return true;
}

// Groups come in the order of model.groups, and an entry whose group is not an index into it gets
// no place. The index kept is the position in model.entries, not within the group: with two groups
// and entries of groups 1, 0, 1, the list part of the order is 1, 0, 2.
std::vector<SlotRef> stepOrder (const SlotModel& model)
{
    std::vector<SlotRef> order { { SlotModel::defaultEntry, -1 } };
    for (std::size_t group = 0; group < model.groups.size(); ++group)
        for (std::size_t i = 0; i < model.entries.size(); ++i)
            if (model.entries[i].group == static_cast<int> (group))
                order.push_back ({ SlotModel::listEntry, static_cast<int> (i) });
    for (std::size_t i = 0; i < model.factory.size(); ++i)
        order.push_back ({ SlotModel::factoryEntry, static_cast<int> (i) });
    return order;
}
}

SlotModel slotModelOf (const std::vector<std::string>& names, int current)
{
    SlotModel model;
    model.groups = { std::string() };
    for (const auto& name : names)
        model.entries.push_back ({ 0, name });
    // The struct's own "Default" would otherwise count towards the cell's widest width.
    model.defaultName.clear();
    if (current >= 0 && current < static_cast<int> (names.size()))
    {
        model.kind = SlotModel::listEntry;
        model.index = current;
        model.name = names[static_cast<std::size_t> (current)];
    }
    return model;
}

SlotRef stepFrom (const SlotModel& model, int step)
{
    const auto order = stepOrder (model);
    const auto count = static_cast<int> (order.size());
    for (int at = 0; at < count; ++at)
    {
        const auto& place = order[static_cast<std::size_t> (at)];
        if (place.kind != model.kind)
            continue;
        // Factory entries are matched by name; model.index is not looked at for them.
        const bool matches = place.kind == SlotModel::defaultEntry
                          || (place.kind == SlotModel::listEntry && place.index == model.index)
                          || (place.kind == SlotModel::factoryEntry
                              && model.factory[static_cast<std::size_t> (place.index)] == model.name);
        // The remainder of a negative number is negative in C++, hence the second one. With 4
        // places, a step of -1 from place 0 gives -1, then 3, the last place.
        if (matches)
            return order[static_cast<std::size_t> (((at + step) % count + count) % count)];
    }
    return order.front();
}

PresetSlotCell::PresetSlotCell (const ChromeTheme& themeToUse)
    : previous (themeToUse, 0), next (themeToUse, 1), nameButton (themeToUse, kNameFontHeight, true), theme (themeToUse)
{
    nameButton.setWantsKeyboardFocus (false);
    // The handler is looked up at the click, so setHandler may be called later or replace an
    // earlier one.
    nameButton.onClick = [this]
    {
        if (handler.onMenu)
            handler.onMenu (nameButton);
    };
    previous.onClick = [this]
    {
        if (handler.onPick)
            handler.onPick (stepFrom (shown, -1));
    };
    next.onClick = [this]
    {
        if (handler.onPick)
            handler.onPick (stepFrom (shown, 1));
    };
    addAndMakeVisible (previous);
    addAndMakeVisible (next);
    addAndMakeVisible (nameButton);
    layOut();
}

// The name button measures with the cell's theme, tracking and font height, so it measures for
// every name.
int PresetSlotCell::measure (const juce::String& text, const juce::String& prefix) const
{
    // The gap after a prefix is 0.45 of the font height, 5.4 pixels. A name of 50.3 and a prefix
    // of 20 make 75.7, rounded to 76, and 80 with the padding.
    const auto width = nameButton.measure (text)
                     + (prefix.isEmpty() ? 0.0f : nameButton.measure (prefix) + kPrefixGap * kNameFontHeight);
    const auto rounded = juce::roundToInt (width);
    return rounded <= 0 ? kNamePad : rounded + kNamePad;
}

bool PresetSlotCell::setModel (const SlotModel& model)
{
    // Has to be worked out before shown is overwritten. A change of the current entry or of the
    // modified dot leaves the widest width as it was, so stepping through a long list does not
    // measure it again.
    const bool remeasure = ! (measured && sameEntries (model, shown) && model.prefix == shown.prefix
                              && model.defaultName == shown.defaultName);
    shown = model;

    const bool prefixed = shown.kind == SlotModel::listEntry || shown.kind == SlotModel::factoryEntry;
    const auto prefix = prefixed ? fromUtf8 (shown.prefix) : juce::String();
    nameButton.setPrefix (prefix);
    nameButton.setButtonText (fromUtf8 (shown.name));
    wanted = measure (fromUtf8 (shown.name), prefix);

    const auto before = widest;
    if (remeasure)
    {
        // The default name is measured without the prefix because it is also shown without it.
        widest = measure (fromUtf8 (shown.defaultName), {});
        for (const auto& entry : shown.entries)
            widest = std::max (widest, measure (fromUtf8 (entry.name), fromUtf8 (shown.prefix)));
        measured = true;
    }

    layOut();
    repaint();
    return widest != before;
}

void PresetSlotCell::setHandler (SlotHandler newHandler)
{
    // Both callbacks are replaced together, so an empty one in the new handler switches that
    // action off.
    handler.onMenu = std::move (newHandler.onMenu);
    handler.onPick = std::move (newHandler.onPick);
}

void PresetSlotCell::setAvailableWidth (int width)
{
    // Lays out directly, since a new grant need not change the cell's own bounds and so may bring
    // no resized call.
    available = width;
    layOut();
}

void PresetSlotCell::resized()
{
    layOut();
}

void PresetSlotCell::layOut()
{
    // With 90 granted and 60 wanted the name gets 60, which puts the dot at 101, right behind the
    // button rather than at the end of the granted room.
    const auto nameWidth = std::min (std::max (available, 0), std::max (wanted, 0));
    const auto height = getHeight();
    previous.setBounds (0, 0, kArrowWidth, height);
    next.setBounds (kArrowWidth, 0, kArrowWidth, height);
    nameButton.setBounds (kNameX, kNameInsetY, nameWidth, height > 2 * kNameInsetY ? height - 2 * kNameInsetY : 0);
    dotX = nameWidth + kNameX + 1;
}

void PresetSlotCell::paint (juce::Graphics& g)
{
    if (! shown.modified || ! nameButton.isVisible())
        return;
    // Half the ascent is taken off the button's centre line, so the dot sits by the upper part of
    // the letters.
    const auto ascent = juce::Font (kNameFontHeight).getAscent();
    const auto y = static_cast<float> (nameButton.getBounds().getCentreY()) - ascent / 2.0f - 1.0f;
    g.setColour (theme.signal.withAlpha (0.95f));
    g.fillEllipse (static_cast<float> (dotX), y, kDotPx, kDotPx);
}
}
