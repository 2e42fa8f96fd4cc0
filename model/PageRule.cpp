/*
 * Keeps the page in view while its condition holds, else steps back: without takes, page 3 becomes
 * 1 if capturing is allowed, otherwise 0.
 */
#include "model/PageRule.h"

namespace vesk::pagerule
{
int allowedPage (int page, bool captureAllowed, bool takesPresent) noexcept
{
    const auto fallBack = captureAllowed ? capturePage : sessionPage;
    switch (page)
    {
        case capturePage: return captureAllowed ? capturePage : sessionPage;
        case mixPage:
        case exportPage: return takesPresent ? page : fallBack;
        default: return sessionPage;
    }
}
}
