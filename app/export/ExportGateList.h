#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The held-back takes, one line each, with "Shot with the current rig" beside a take whose rig
// the cabinet form can stand for. A tick is held off briefly so a double click cannot confirm
// twice. Message thread.
class ExportGateList final : public juce::Component,
                             private juce::Timer
{
public:
    struct Row
    {
        juce::String text;
        bool canConfirm = false;
        long long takeId = 0;
    };

    ExportGateList() = default;
    ~ExportGateList() override;

    // Called, after a tick, with the ticked row's take id.
    std::function<void (long long)> onUseCurrentRig;

    void setRows (std::vector<Row> rows);
    int rowCount() const noexcept { return static_cast<int> (rows.size()); }
    const std::vector<Row>& currentRows() const noexcept { return rows; }

    // The height of row `index` laid out at `width` pixels.
    int rowHeight (int index, int width) const;
    // The sum of every row's height at that width.
    int totalHeight (int width) const;

    juce::ToggleButton* toggleOf (int index) const;
    juce::Label* labelOf (int index) const;
    bool holding() const noexcept { return hold; }

    void resized() override;

    static constexpr int kToggleWidth = 210;

private:
    void tick (juce::ToggleButton& toggle, long long takeId);
    void timerCallback() override;
    void enableToggles (bool on);

    std::vector<Row> rows;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles; // null where a row has none
    bool hold = false;
    juce::uint32 holdDeadline = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportGateList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportGateList)
};
