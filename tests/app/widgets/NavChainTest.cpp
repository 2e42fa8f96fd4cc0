/*
 * Checks the layout and hit testing of the step chain, and the switching of pages. The chain tests
 * work out the expected geometry from the step widths and gaps, first with fixed widths and then
 * with those the chain measures from its labels. The pages test keeps one object through a series
 * of calls, counting callbacks, so each expected count builds on the earlier ones.
 */
#include "app/widgets/NavChain.h"
#include "app/widgets/Pages.h"

#include <gtest/gtest.h>

using vesk::ui::NavChain;
using vesk::ui::Pages;

namespace
{
// Each step adds 30 plus its label gap and end pad to its width: 30 + 10 + 16 = 56 when full, 30 +
// 6 + 10 = 46 when compact. Three gaps between the four steps add 3 * 12 = 36 or 3 * 6 = 18.
const std::array<double, NavChain::kSteps> kWidths { 52, 50, 22, 44 }; // sum 168
// full: 168 + 4 * 56 + 36 = 428; compact: 168 + 4 * 46 + 18 = 370.
constexpr double kFull = 428, kCompact = 370;
}

TEST (NavChain, SpacingIsFullCompactOrInterpolatedByTheChainsWidth)
{
    struct Case
    {
        double width;
        NavChain::Metrics expected;
    };
    // The share of the way from compact to full that one pixel makes, 1/58.
    const double t = 1.0 / (kFull - kCompact);
    // Below the compact width the spacing shrinks no further: the width stays at 370 and fits
    // turns false.
    const Case cases[] = {
        { 2000, { 10, 16, 12, kFull, true } },
        { kFull, { 10, 16, 12, kFull, true } },
        { kCompact, { 6, 10, 6, kCompact, true } },
        { kCompact - 1, { 6, 10, 6, kCompact, false } },
        { 0, { 6, 10, 6, kCompact, false } },
        { kCompact + 1, { 6 + 4 * t, 10 + 6 * t, 6 + 6 * t, kCompact + 1, true } },
        { 399, { 8, 13, 9, 399, true } }, // halfway
    };
    for (const auto& c : cases)
    {
        const auto m = NavChain::metricsFor (c.width, kWidths);
        EXPECT_NEAR (m.labelGap, c.expected.labelGap, 1e-9) << c.width;
        EXPECT_NEAR (m.endPad, c.expected.endPad, 1e-9) << c.width;
        EXPECT_NEAR (m.stepGap, c.expected.stepGap, 1e-9) << c.width;
        EXPECT_NEAR (m.width, c.expected.width, 1e-9) << c.width;
        EXPECT_EQ (m.fits, c.expected.fits) << c.width;
    }
}

TEST (NavChain, StepBoxesAreCentredRoundedDownAndSpacedFromTheUnroundedEnd)
{
    NavChain chain;
    chain.labels = { "Session", "Capture", "Mix", "Export" };
    const auto widths = chain.stepWidth();
    for (double w : widths)
    {
        EXPECT_GT (w, 0.0);
        EXPECT_EQ (w, std::floor (w)); // whole pixels
    }

    // Halfway between compact and full: fractional gaps make the rounding visible.
    double sum = 0;
    for (double w : widths)
        sum += w;
    const double full = sum + 4 * 56 + 36, compact = sum + 4 * 46 + 18;
    // The exact midpoint would give the whole gaps 8, 13 and 9. One pixel more puts the chain at
    // 30/58 of the way, where the label gap is about 8.07.
    const int width = static_cast<int> (std::floor ((full + compact) / 2)) + 1;
    chain.setSize (width, 40);
    const auto m = chain.metrics();
    const auto boxes = chain.stepBoxes();

    double x = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const double boxWidth = widths[i] + 30 + m.labelGap + m.endPad;
        EXPECT_FLOAT_EQ (boxes[i].getX(), static_cast<float> (std::floor (x))) << i;
        EXPECT_FLOAT_EQ (boxes[i].getWidth(), static_cast<float> (std::floor (boxWidth))) << i;
        // Centred in the height of 40 set above: (40 - 30) / 2 = 5.
        EXPECT_FLOAT_EQ (boxes[i].getY(), 5.0f);
        EXPECT_FLOAT_EQ (boxes[i].getHeight(), 30.0f);
        // Adds up the unrounded sizes; summing the rounded ones would push later boxes further
        // left with each step.
        x += boxWidth + m.stepGap;
    }

    // Left and top edges belong to a box, right and bottom edges do not; gaps belong to none.
    const auto& first = boxes[0];
    EXPECT_EQ (chain.stepAt ({ first.getX(), first.getY() }), 0);
    EXPECT_EQ (chain.stepAt ({ first.getRight(), first.getY() + 1 }), -1);
    EXPECT_EQ (chain.stepAt ({ first.getX() + 1, first.getBottom() }), -1);
    EXPECT_EQ (chain.stepAt ({ boxes[3].getX() + 1, 20 }), 3);
    // A point at y = 2 lies above the boxes, which begin at 5.
    EXPECT_EQ (chain.stepAt ({ 1, 2 }), -1);
}

TEST (NavChain, StartsOnStepZeroWithEveryStepEnabled)
{
    NavChain chain;
    for (int i = 0; i < NavChain::kSteps; ++i)
    {
        const auto& step = chain.steps[static_cast<std::size_t> (i)];
        EXPECT_EQ (step.current, i == 0);
        EXPECT_TRUE (step.enabled);
        EXPECT_EQ (step.page, i);
    }
    EXPECT_EQ (chain.hoveredStep(), -1);
}

TEST (Pages, ShowsOnePageAtATimeAndReportsOnlyRealChanges)
{
    Pages pages;
    pages.setSize (300, 200);
    juce::Component a, b;
    pages.add (&a);
    pages.add (&b);
    EXPECT_EQ (a.getBounds(), pages.getLocalBounds()); // every page gets the full bounds
    EXPECT_EQ (pages.shownIndex(), -1);
    // Adding a page sizes it but does not make it a child; that happens when it is shown.
    EXPECT_EQ (a.getParentComponent(), nullptr);

    int changes = 0;
    pages.onPageChanged = [&] { ++changes; };

    pages.show (1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (pages.shownPage(), &b);
    EXPECT_EQ (b.getParentComponent(), &pages);
    EXPECT_TRUE (b.isVisible());

    pages.show (1);
    EXPECT_EQ (changes, 1); // the page already shown: nothing

    pages.show (0);
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (b.getParentComponent(), nullptr);
    EXPECT_FALSE (b.isVisible());

    // Going from page 0 to none counts as a change, and the index becomes -1 and not 7, so the
    // next call with -1 finds nothing to change.
    pages.show (7); // outside the list: no page
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (pages.shownIndex(), -1);
    EXPECT_EQ (pages.shownPage(), nullptr);
    EXPECT_EQ (a.getParentComponent(), nullptr);

    pages.show (-1); // none again: nothing
    EXPECT_EQ (changes, 3);

    pages.setSize (500, 100);
    // No page is shown at this point, so the new bounds have to reach pages that have no parent.
    EXPECT_EQ (a.getBounds(), pages.getLocalBounds());
    EXPECT_EQ (b.getBounds(), pages.getLocalBounds());
}
