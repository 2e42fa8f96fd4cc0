#pragma once

#include "kit/appkit/ChromeTheme.h"
#include "kit/appkit/FlatItem.h"
#include "kit/appkit/StepArrow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace korvell::appkit::chrome
{
// What a preset slot shows and steps through.
struct SlotModel
{
    struct Entry
    {
        int group = 0; // index into groups
        std::string name;
    };

    enum Kind { nothing = 0, defaultEntry = 1, listEntry = 2, factoryEntry = 3 };

    std::vector<std::string> groups;
    std::vector<Entry> entries;
    std::vector<std::string> factory;
    int kind = nothing;
    int index = -1;
    std::string name;     // what the name button shows
    bool modified = false; // a dot after the name
    std::string spare;    // carried with the model, shown nowhere
    std::string defaultName = "Default";
    std::string prefix;   // drawn dimmed before the name of a list or factory entry
};

// One place in the slot's stepping order.
struct SlotRef
{
    int kind = 0;
    int index = -1;
    bool operator== (const SlotRef&) const = default;
};

struct SlotHandler
{
    std::function<void (juce::Component& nameButton)> onMenu;
    std::function<void (SlotRef)> onPick;
};

// One group of the given names, nothing chosen unless current is one of them.
SlotModel slotModelOf (const std::vector<std::string>& names, int current);

// The place step places on from the model's current one, wrapping at both ends: the default
// entry first, then the list entries group by group, then the factory entries. With no current
// place it is the default entry.
SlotRef stepFrom (const SlotModel& model, int step);

// The name of the current entry of a list between a previous and a next arrow; a click on the
// name asks the owner for a menu. It measures every name once so the product header can give it
// the width of the widest. Message thread.
class PresetSlotCell : public juce::Component
{
public:
    explicit PresetSlotCell (const ChromeTheme& theme);

    // Shows the model; true when the widest name's width changed.
    bool setModel (const SlotModel& model);
    void setHandler (SlotHandler handler);
    const SlotModel& model() const noexcept { return shown; }

    // The name width the product header allows.
    void setAvailableWidth (int width);
    int availableWidth() const noexcept { return available; }
    int widestWidth() const noexcept { return widest; }
    int wantedWidth() const noexcept { return wanted; }

    void resized() override;
    void paint (juce::Graphics& g) override;

    StepArrow previous, next; // the owner may replace their click actions
    FlatItem nameButton;

private:
    ChromeTheme theme;
    SlotHandler handler;
    SlotModel shown;
    bool measured = false;
    int widest = 0;
    int wanted = 0;
    int available = 48;
    int dotX = 41;

    int measure (const juce::String& text, const juce::String& prefix) const;
    void layOut();
};
}
