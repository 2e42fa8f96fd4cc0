#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk::ui
{
// Holds the pages (not owning them) and shows exactly one, or none. Message thread.
class Pages final : public juce::Component
{
public:
    Pages();

    // Called after the shown page changed.
    std::function<void()> onPageChanged;

    // Appends a page; it becomes a child only when shown.
    void add (juce::Component* page);

    // An index outside the list shows no page. Showing the page already shown does nothing.
    void show (int index);

    int shownIndex() const noexcept { return index; }
    juce::Component* shownPage() const noexcept { return shown; }
    int pageCount() const noexcept { return static_cast<int> (pages.size()); }

    void resized() override;

private:
    std::vector<juce::Component*> pages;
    juce::Component* shown = nullptr;
    int index = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pages)
};
}
