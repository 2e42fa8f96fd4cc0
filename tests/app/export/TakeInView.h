#pragma once

#include "tests/app/shell/MainFixture.h"

#include <vector>

// Writes a captured take of the session in view with a complete rig (or none), one grille
// microphone of a known model per IR (raw recordings beside them when given) and its mix "Main",
// and puts it in view for the Export page as the Mix page will.
void putTakeInView (CaptureComponent& main, const std::vector<std::vector<float>>& irs,
                    const std::vector<std::vector<float>>& recordings, int rate = 48000, bool withRig = true);

// Gives the session in view a complete rig of its own for its next captures.
void giveSessionARig (CaptureComponent& main);
