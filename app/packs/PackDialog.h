#pragma once

#include "app/export/ExportGateList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::ui
{
// The content of the "Make pack" window: the pack's card, the takes, microphones and mixes to
// carry, the rates line, the problems, and one button that saves or cancels and shows progress.
// Every decision is its owner's, through the four callbacks; the dialog survives its window.
// Message thread.
class PackDialog final : public juce::Component,
                         private juce::Timer
{
public:
    struct TakeRow
    {
        struct Mic
        {
            juce::String name;
            juce::String tooltip;
            bool ticked = true;
        };
        struct Mix
        {
            juce::String name;
            bool ticked = true;
        };

        juce::String label;
        bool ticked = true;
        std::vector<Mic> mics;
        std::vector<Mix> mixes;
    };

    // One row per take; unticked takes show their microphones and mixes dimmed, still clickable.
    class TakeList final : public juce::Component
    {
    public:
        static constexpr int kRowHeight = 80;

        ~TakeList() override;
        void set (std::vector<TakeRow> rows, std::function<void()> changed);
        // The rows as handed over, with every tick as its toggle shows it now.
        std::vector<TakeRow> rows() const;
        void resized() override;

        struct RowView
        {
            TakeRow row;
            std::unique_ptr<juce::ToggleButton> take;
            std::vector<std::unique_ptr<juce::ToggleButton>> mics, mixes;
            std::unique_ptr<juce::Label> micsLabel, mixesLabel;
        };
        const std::vector<RowView>& views() const noexcept { return rowViews; }

    private:
        void dim();
        std::vector<RowView> rowViews;
    };

    PackDialog();
    ~PackDialog() override;

    std::function<void()> onChange, onSave, onCancel, onClosed;

    void setTakes (std::vector<TakeRow> rows);
    void setProblems (std::vector<ExportGateList::Row> rows);
    void showBusy (bool busy, std::shared_ptr<std::atomic<double>> progress);
    void setStatus (const juce::String& text, bool ok);
    bool isBusy() const noexcept { return busy; }

    // The text of a licence choice: 1 CC BY 4.0, 2 free for music; any other gives "".
    static juce::String licenceText (int choice);

    void layoutLists();
    void parentHierarchyChanged() override;
    void resized() override;

    juce::Label titleLabel, authorLabel, licenceLabel, creditsLabel, notesLabel, takesLabel, ratesLine, status;
    juce::TextEditor title, author, licence, credits, notes;
    juce::ComboBox licenceChoice;
    ExportGateList problems;
    juce::TextButton button;
    TakeList takeList;
    juce::Viewport takeView, problemView;
    juce::TooltipWindow tooltips { this, 600 };
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };

    static constexpr int kWidth = 760;
    static constexpr int kHeight = 760;

private:
    void timerCallback() override;
    void edited (juce::TextEditor& editor);
    void syncLicenceChoice();
    void applyLicenceChoice();
    void saveClicked();
    void updateButton();

    bool busy = false;
    std::shared_ptr<std::atomic<double>> progressSource;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PackDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackDialog)
};
}
