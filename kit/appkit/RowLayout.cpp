/*
 * Lays out a row in passes that narrow one free span: right items pull in its right edge, left
 * items move its left edge inwards, and the centre group is spaced and placed in what remains. The
 * centre group needs both edges final, so it comes last.
 */
#include "kit/appkit/RowLayout.h"

namespace korvell::appkit::chrome
{
void layoutRow (const Row& row, juce::Rectangle<int> area, int rowHeight, int minCentreX)
{
    int left = area.getX();
    int right = area.getRight();
    const int y = area.getY();

    const auto takesPart = [] (const RowItem& item)
    {
        return item.component != nullptr && (! item.onlyIfVisible || item.component->isVisible());
    };
    const auto place = [&] (const RowItem& item, int x)
    {
        const auto height = (item.height > 0 ? item.height : rowHeight) - 2 * item.padY;
        item.component->setBounds (x, y + item.padY, item.width - 2 * item.padX, height);
    };

    bool placedRight = false;
    // Walked backwards, so the last right item in the list sits at the edge and the list still
    // reads from left to right.
    for (auto it = row.items.rbegin(); it != row.items.rend(); ++it)
    {
        if (it->placement != RowItem::right || ! takesPart (*it))
            continue;
        // With right at 400, width 50, padX 4 and gap 10, the component starts at 354, is 42 wide,
        // and the next right item ends at 340.
        place (*it, right - it->width + it->padX);
        right -= it->width + it->gap;
        placedRight = true;
    }

    std::vector<const RowItem*> centred;
    for (const auto& item : row.items)
    {
        if (! takesPart (item))
            continue;
        if (item.placement == RowItem::left)
        {
            place (item, left + item.gap + item.padX);
            left += item.gap + item.width;
        }
        else if (item.placement == RowItem::centre)
        {
            centred.push_back (&item);
        }
    }

    const auto n = static_cast<int> (centred.size());
    if (n == 0)
        return;
    int sum = 0;
    for (const auto* item : centred)
        sum += item->width;

    const int gaps = n - 1;
    int spacing = 0;
    if (n > 1)
    {
        const auto room = right - left - row.endInset - row.startInset;
        const auto least = sum + gaps * row.minGap;
        // The upper bound is raised to at least the lower one, as std::clamp requires. Three items
        // with sum 100, gaps 4 to 20, margin 10, no insets and 200 free give a span of 140 and a
        // spacing of 20.
        const auto span = std::clamp (right - left - 2 * row.margin, least, std::max (least, sum + gaps * row.maxGap));
        spacing = std::max (0, (std::min (room, span) - sum) / gaps);
    }

    const auto total = sum + gaps * spacing;
    const auto centredStart = std::max (left + (right - left - total) / 2, std::max (left + row.startInset, minCentreX));
    const auto rightStart = right - row.endInset - total;
    // Ending before the right items takes precedence over minCentreX.
    auto x = placedRight && rightStart < centredStart ? rightStart : centredStart;
    for (const auto* item : centred)
    {
        place (*item, x + item->padX);
        x += item->width + spacing;
    }
}
}
