#pragma once

#include "app/widgets/NavChain.h"

#include <array>

// Which pages the session in view allows, for the chain and the page keys alike. No window of its
// own. Message thread.
namespace vesk::nav
{
inline constexpr int kRigBit = 1 << 0;   // the session comes from a pack or its rig is complete
inline constexpr int kTakesBit = 1 << 8; // the session has takes

// The navigation state of the session in view.
int state (bool fromPackOrRigComplete, bool hasTakes);

// Session (page 0) always; Capture (1) with a complete rig or a pack; Mix (2) and Export (3) with
// takes; no other page.
bool allows (int state, int page);

// The chain's steps: each stands for its own page, the shown one (Session when none) is current,
// and a step is enabled exactly when its page is allowed.
std::array<ui::NavChain::Step, ui::NavChain::kSteps> steps (int state, int shownPage);
}
