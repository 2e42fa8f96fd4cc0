#pragma once

#include "kit/appkit/ChromeTheme.h"
#include "kit/appkit/RegisterButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvell::appkit::chrome
{
namespace detail
{
// A curved back (0) or forward (1) history arrow.
class HistoryArrowButton : public juce::TextButton
{
public:
    HistoryArrowButton (const ChromeTheme& theme, int direction);
    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    ChromeTheme theme;
    int direction;
};
}

// A back and a forward history arrow and one to eight lettered registers (A to H) that can be
// clicked, opened with a popup click or dragged onto one another. Message thread.
class CompareCell : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr int kMaxRegisters = 8;
    static constexpr int kRegisterWidth = 26;
    // The arrows' share of the cell before the first register.
    static constexpr int kArrowsWidth = 56;

    CompareCell (int registers, const ChromeTheme& theme);

    int registerCount() const noexcept { return count; }
    RegisterButton& registerButton (int index) { return *buttons[static_cast<std::size_t> (index)]; }

    std::function<void (int)> onSelect;
    std::function<void (int from, int to)> onDrop;
    std::function<void()> onBack;
    std::function<void()> onForward;
    std::function<void (int)> onMenu;

    void resized() override;

    detail::HistoryArrowButton back, forward;

private:
    int count;
    ChromeTheme theme;
    std::vector<std::unique_ptr<RegisterButton>> buttons;
};
}
