/*
 * Checks which page allowedPage gives back when the requested one may no longer apply.
 */
#include "model/PageRule.h"

#include <gtest/gtest.h>

namespace vesk::pagerule
{
namespace
{
TEST (PageRule, LeavesAPageThatNoLongerApplies)
{
    struct Case
    {
        int page;
        bool captureAllowed, takesPresent;
        int expected;
    };
    // Without takes, mix falls back to capture if that is allowed, otherwise to session; export
    // with takes stays even when capture is not allowed. 7 and -1 give session although both flags
    // are true.
    for (const auto& c : { Case { sessionPage, false, false, sessionPage }, Case { capturePage, true, false, capturePage },
                           Case { capturePage, false, true, sessionPage }, Case { mixPage, true, true, mixPage },
                           Case { mixPage, true, false, capturePage }, Case { mixPage, false, false, sessionPage },
                           Case { exportPage, true, false, capturePage }, Case { exportPage, false, true, exportPage },
                           Case { 7, true, true, sessionPage }, Case { -1, true, true, sessionPage } })
        EXPECT_EQ (allowedPage (c.page, c.captureAllowed, c.takesPresent), c.expected)
            << c.page << " " << c.captureAllowed << " " << c.takesPresent;
}
}
}
