/*
 * Computes the bounds of the chain and the toolbar from the header and the text widths. Off the
 * capture page the chain takes its ideal width if that fits; on it, the chain shrinks towards its
 * compact width first, and only then does the toolbar lose room.
 */
#include "app/shell/HeaderStrip.h"

#include <algorithm>
#include <cmath>

namespace vesk::ui
{
namespace
{
constexpr int kBarHeight = 34;
}

HeaderStrip layoutHeaderStrip (const HeaderStripInput& in)
{
    const int blisterRight = in.productX + in.blisterX + in.blisterWidth;
    const int left = in.header.getX() + blisterRight + 18;
    // The 46 is the gap of 18 on the left plus 28 kept free on the right.
    const int avail = std::max (0, in.header.getWidth() - blisterRight - 46);
    const int top = in.header.getY() + kBarHeight;
    const int height = in.header.getHeight() >= kBarHeight + 1 ? in.header.getHeight() - kBarHeight : 0;

    double full = 0.0, compactSum = 0.0;
    for (const double w : in.stepWidths)
    {
        full += w + 56.0 + 12.0;
        compactSum += w + 46.0 + 6.0;
    }
    // The last step needs no gap after it: widths 50 and 60 give 246 - 12 = 234.
    const int ideal = static_cast<int> (std::ceil (full - 12.0));
    const int compact = static_cast<int> (std::ceil (compactSum - 6.0));

    HeaderStrip strip;
    int chain = 0;
    if (in.capturePage)
    {
        double toolSum = 0.0;
        for (const int t : in.toolWidths)
            toolSum += t + 28;
        const int tools = static_cast<int> (std::ceil (toolSum));
        const int room = avail - tools - 24;
        const int lower = std::min (compact, avail);
        chain = room < lower ? lower : std::min ({ ideal, avail, room });
        chain = std::max (chain, 0);
        if (const int rest = avail - chain - 24; rest > 0)
            strip.toolbar = { left + chain + 24, top, rest, height };
    }
    else
        chain = std::max (0, std::min (ideal, avail));
    strip.chain = { left, top, chain, height };
    return strip;
}
}
