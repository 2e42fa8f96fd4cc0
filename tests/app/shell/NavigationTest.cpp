/*
 * Checks the navigation rules over four pages for each combination of rig and takes: which pages
 * are allowed, that page numbers just outside 0 to 3 are refused, and that the chain of steps
 * agrees with the same table.
 */
#include "app/shell/Navigation.h"

#include <gtest/gtest.h>

TEST (Navigation, EachPageIsAllowedByWhatTheSessionHas)
{
    struct Case
    {
        bool rig, takes;
        std::array<bool, 4> allowed;
    };
    const Case cases[] = {
        { false, false, { true, false, false, false } },
        { true, false, { true, true, false, false } },
        { false, true, { true, false, true, true } },
        { true, true, { true, true, true, true } },
    };
    for (const auto& c : cases)
    {
        const int state = vesk::nav::state (c.rig, c.takes);
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ (vesk::nav::allows (state, page), c.allowed[static_cast<std::size_t> (page)])
                << "rig " << c.rig << " takes " << c.takes << " page " << page;
        EXPECT_FALSE (vesk::nav::allows (state, -1));
        EXPECT_FALSE (vesk::nav::allows (state, 4));

        // The chain enables exactly the allowed steps.
        const auto steps = vesk::nav::steps (state, 2);
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            EXPECT_EQ (steps[i].enabled, c.allowed[i]);
            EXPECT_EQ (steps[i].page, static_cast<int> (i));
            // Being current follows the page passed in, not whether it is allowed: with a rig and
            // no takes, page 2 is disabled and still current.
            EXPECT_EQ (steps[i].current, i == 2);
        }
    }
    // With no page shown the Session step is the current one.
    EXPECT_TRUE (vesk::nav::steps (0, -1)[0].current);
}
