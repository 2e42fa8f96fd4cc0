#pragma once

#include "kit/appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace korvell::appkit::chrome
{
// One lettered register of a compare cell: clicked to select, opened with a popup click, or
// dragged onto another register. Its toggle state is its selected state. Message thread.
class RegisterButton : public juce::TextButton, public juce::DragAndDropTarget
{
public:
    // What a drag of register n carries: this prefix and n in decimal.
    static constexpr const char* kDragPrefix = "korvell.appkit.chrome/register:";
    // A press must move further than this before it becomes a drag.
    static constexpr int kDragThresholdPx = 6;

    RegisterButton (const ChromeTheme& theme, int index, const juce::String& letter);

    std::function<void()> onMenu;
    std::function<void (int from, int to)> onDrop;
    std::optional<juce::Colour> restingInk, hoverInk, selectedInk;
    bool marked = false;

    int index() const noexcept { return registerIndex; }
    bool isDropHovered() const noexcept { return dropHover; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    ChromeTheme theme;
    float fontHeight = 12.5f;
    int registerIndex;
    bool dragging = false, dropHover = false, popupPress = false;

    std::optional<int> draggedIndex (const SourceDetails& details) const;
};
}
