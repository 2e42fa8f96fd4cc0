#include "app/shell/HeaderStrip.h"

#include <gtest/gtest.h>

namespace
{
using vesk::ui::HeaderStripInput;
using vesk::ui::layoutHeaderStrip;

// A 1280 x 104 header whose blister ends at x 160; four labels of 50 px: ideal 460, compact 402.
HeaderStripInput strip (int width, bool capture, std::vector<int> tools)
{
    HeaderStripInput in;
    in.header = { 0, 0, width, 104 };
    in.productX = 0;
    in.blisterX = 20;
    in.blisterWidth = 140;
    in.stepWidths = { 50.0, 50.0, 50.0, 50.0 };
    in.capturePage = capture;
    in.toolWidths = std::move (tools);
    return in;
}
}

TEST (HeaderStrip, TheChainTakesItsIdealWidthAndTheToolbarTheRest)
{
    struct Case
    {
        int width;
        bool capture;
        std::vector<int> tools;
        int chain, toolbarX, toolbarWidth;
    };
    // avail = width - 160 - 46; left = 178; tools = sum (t + 28).
    const Case cases[] {
        { 1280, false, {}, 460, 0, 0 },                 // other pages: the ideal chain, no toolbar
        { 1280, true, { 30, 30, 30, 30 }, 460, 662, 590 }, // room 738: ideal; the toolbar gets 1074 - 460 - 24
        { 1000, true, { 60, 60, 60, 60, 60 }, 402, 604, 368 }, // room 794 - 440 - 24 = 330 < compact: compact
        { 700, true, { 60, 60 }, 402, 604, 68 },          // avail 494: room 294 < compact 402
        { 600, true, { 60 }, 394, 0, 0 },                // avail 394 < compact: the chain takes it all, no toolbar
        { 180, true, { 60 }, 0, 0, 0 },                  // no room at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto out = layoutHeaderStrip (strip (c.width, c.capture, c.tools));
        EXPECT_EQ (out.chain, juce::Rectangle<int> (178, 34, c.chain, 70));
        if (c.toolbarWidth > 0)
            EXPECT_EQ (out.toolbar, juce::Rectangle<int> (c.toolbarX, 34, c.toolbarWidth, 70));
        else
            EXPECT_TRUE (out.toolbar.isEmpty());
    }
}

TEST (HeaderStrip, AHeaderNoTallerThanItsBarLeavesTheBandEmpty)
{
    auto in = strip (1280, true, { 30 });
    in.header = { 0, 0, 1280, 34 };
    const auto out = layoutHeaderStrip (in);
    EXPECT_EQ (out.chain.getHeight(), 0);
    EXPECT_EQ (out.toolbar.getHeight(), 0);
}
