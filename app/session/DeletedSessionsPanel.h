#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The Deleted sessions dialog's content: a note, the Empty button and one row per deleted session
// with Restore and Delete forever. It stays with the main component for the whole run, so closing
// the dialog keeps it. Message thread.
class DeletedSessionsPanel final : public juce::Component, private juce::ListBoxModel
{
public:
    struct Row
    {
        juce::String name;
        juce::String info;
    };

    // One row's component: the session's name and info and its two buttons.
    class RowView final : public juce::Component
    {
    public:
        explicit RowView (DeletedSessionsPanel& owner);
        void show (int index, const Row& row);
        void paint (juce::Graphics&) override;
        void resized() override;

        DeletedSessionsPanel& panel;
        int row = -1;
        juce::Label name, info;
        juce::TextButton restore, forget;
    };

    DeletedSessionsPanel();
    ~DeletedSessionsPanel() override;

    // Replaces the rows; Empty is enabled and the empty-list note hidden exactly when there is one.
    void setRows (std::vector<Row> newRows);
    const std::vector<Row>& rows() const noexcept { return shown; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int kWidth = 660, kHeight = 420;
    static inline const juce::Colour kBackground { 0xff23252bu };

    juce::Label note, emptyNote;
    juce::TextButton emptyButton;
    juce::ListBox list;

    // Unset callbacks make the clicks do nothing.
    std::function<void (int)> onRestore, onForget;
    std::function<void()> onEmpty;

private:
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    std::vector<Row> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeletedSessionsPanel)
};
