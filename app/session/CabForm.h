#pragma once

#include "app/widgets/OwnedAlert.h"
#include "export/CabFormRig.h"
#include "export/RigForm.h"
#include "persist/Records.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

// The Session page's cabinet form: ten lists that state the open session's rig. It holds no
// session and never calls the library: it turns its choices into a RigForm and back, fills a
// picked cabinet model's stock setup in, and hands every change and every catalogue request to
// its owner through the callbacks. Its own selections never notify, so the change handlers run
// for the user's picks only. Message thread.
class CabForm : public juce::Component, public CabFormRig
{
public:
    // Which catalogue a request concerns.
    enum class Gear : std::int32_t
    {
        speaker = 0,
        cabinet = 1,
        amp = 2,
    };

    // The speaker and amp boxes' "- not stated -" and their disabled line of an empty catalogue.
    static constexpr int kNotStatedItem = 99999;
    static constexpr int kNoneYetItem = 99998;

    CabForm();
    ~CabForm() override;

    void resized() override;

    // The choices as positions in `lists`: id - 1 of each box, -1 with nothing selected.
    RigForm rigForm() const;
    // Selects the positions without notification; a position a box does not hold selects nothing.
    void setRigForm (const RigForm& form);
    // Refills every box from the new lists, keeping the choices by code and id.
    void setLists (RigLists newLists);
    // Shows a library rig; an enabled form fills its defaults into unset fields and then posts
    // one change notification.
    void showRig (const vesk::library::Rig& rig);
    // Outlines the lists whose rig field a capture still needs.
    void markUnstated();
    // The back choice is the list's "open" row.
    bool backIsOpen() const;

    // The "..." menu of a catalogue box, shown at `button`.
    void manageList (Gear gear, juce::ComboBox& box, juce::Component& button);
    // The menu as manageList builds it for the box's current text and whether an entry is chosen.
    static juce::PopupMenu gearMenu (const juce::String& text, bool hasEntry);
    static juce::String listName (Gear gear);

    juce::Label title;
    juce::ComboBox instrumentBox, enclosureBox, countBox, sizeBox, backBox, ampTypeBox, tweeterBox, cabModelBox,
        speakerModelBox, ampModelBox;
    juce::TextButton speakerMenuButton, cabMenuButton, ampMenuButton;
    juce::Label times;
    juce::Label cabinetHeading, speakersHeading, ampHeading;

    // Unset callbacks make the request do nothing.
    std::function<void()> onChanged;
    std::function<void (Gear, juce::String)> onAddEntry;
    std::function<void (Gear, std::int64_t, juce::String)> onRenameEntry;
    std::function<void (Gear, std::int64_t)> onRemoveEntry;

    // The room of the rig last shown: no widget shows it, saving the rig keeps it.
    std::int32_t roomIndex = -1;

private:
    const std::vector<vesk::library::CatalogEntry>& catalogOf (Gear gear) const;
    void changed();
    void cabModelPicked();
    void optionalModelPicked (juce::ComboBox& box);
    void menuAnswered (Gear gear, const juce::String& text, std::optional<std::int64_t> entry, int item);
    void postChanged();

    // At most one prompt or confirmation at a time; each goes with the form.
    juce::Component::SafePointer<juce::AlertWindow> prompt;
    vesk::ui::OwnedAlert confirmation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabForm)
};
