/*
 * Packs two facts about the session into a bit mask, then derives page access and the chain's
 * steps from it, so both follow one rule.
 */
#include "app/shell/Navigation.h"

namespace vesk::nav
{
int state (bool fromPackOrRigComplete, bool hasTakes)
{
    return (fromPackOrRigComplete ? kRigBit : 0) | (hasTakes ? kTakesBit : 0);
}

bool allows (int state, int page)
{
    switch (page)
    {
        case 0: return true;
        // Takes alone (256) open pages 2 and 3 but not this one; 257 opens all four.
        case 1: return (state & kRigBit) != 0;
        case 2:
        case 3: return (state & kTakesBit) != 0;
        default: return false;
    }
}

std::array<ui::NavChain::Step, ui::NavChain::kSteps> steps (int state, int shownPage)
{
    std::array<ui::NavChain::Step, ui::NavChain::kSteps> wanted;
    for (int i = 0; i < ui::NavChain::kSteps; ++i)
    {
        auto& step = wanted[static_cast<std::size_t> (i)];
        step.page = i;
        step.current = i == (shownPage < 0 ? 0 : shownPage);
        step.enabled = allows (state, i);
    }
    return wanted;
}
}
