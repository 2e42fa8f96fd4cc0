#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvell::appkit::chrome
{
// One entry of a row of components.
struct RowItem
{
    enum Placement { centre = 0, right = 1, left = 2 };

    juce::Component* component = nullptr;
    int placement = centre;
    int width = 0;
    int gap = 0;
    bool onlyIfVisible = false; // skipped while its component is hidden
    int height = 0;             // 0 or less: the row's height
    int padX = 0, padY = 0;
};

struct Row
{
    std::vector<RowItem> items;
    int minGap = 0, maxGap = 0, margin = 0, endInset = 0, startInset = 0;
};

// Places the row's components in the area: right items from the right edge, left items from
// the left edge, and the centre group centred between them (never left of minCentreX), with
// gaps between minGap and maxGap. Message thread.
void layoutRow (const Row& row, juce::Rectangle<int> area, int rowHeight, int minCentreX);
}
