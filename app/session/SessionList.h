#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The Session page's list of the library's live sessions: one row per session with its name, its
// creation date and a delete cross; the open session's row is marked. Clicks leave through the
// callbacks with the row index. Message thread.
class SessionList final : public juce::Component, private juce::ListBoxModel
{
public:
    struct Row
    {
        juce::String name;
        juce::String date; // already formatted
        bool current = false;
    };

    SessionList();
    ~SessionList() override;

    // Replaces the rows, then refreshes and repaints the list box.
    void setRows (std::vector<Row> newRows);
    const std::vector<Row>& rows() const noexcept { return shown; }

    // A click on a row's name side (ignored on the open session's row), and on its cross.
    void clickRow (int row, int x);

    void resized() override;

    std::function<void (int)> onOpen, onDelete;

    juce::ListBox list;

    static constexpr int kRowHeight = 30;
    // The cross's column at the right end of every row.
    static constexpr int kCrossColumn = 28;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    std::vector<Row> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionList)
};
