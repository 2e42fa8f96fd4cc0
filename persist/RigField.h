#pragma once

#include "persist/Records.h"

#include <cstdint>
#include <vector>

namespace vesk
{
// The rig's fields by the codes the Capture page, the export gate and the library share.
enum class RigField : std::int32_t
{
    instrument = 0,
    enclosure = 1,
    back = 2,
    speakerCount = 3,
    speakerSize = 4,
    tweeter = 5,
    cabModel = 6,
    speaker = 7,
    amp = 8,
    ampType = 9,
    room = 10,
};

// The required fields the rig leaves unset, in the order 0 to 6, then 9; the speaker, the amp
// and the room are never required. A rig is complete when this is empty.
std::vector<RigField> missingRigFields (const library::Rig& rig);
}
