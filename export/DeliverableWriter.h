#pragma once

#include "export/DeliverableTally.h"
#include "export/ExportPlan.h"
#include "export/WholeFile.h"
#include "persist/Result.h"
#include "persist/TakeReads.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vesk::packexport
{
// A microphone index (-1: the mix) to its IR at the source rate; an empty list: nothing to write.
// The reference stays valid until the next call.
using IrSource = std::function<const std::vector<float>& (std::int32_t micIndex)>;
// The take's raw recordings; absent: raw deliverables are passed over without a count.
using RawSource = std::function<library::Result<library::TakeAudio>()>;

// Asked after each planned file is dealt with (written, failed or passed over); false: the files
// after it are left unwritten and uncounted.
using CarryOn = std::function<bool()>;

// Writes every planned file into folder (sub-folders made as needed) in plan order and counts
// what became of each; every file reaches the drive before it is in place unless sync is
// Sync::no. Caller's thread; keeps no state between calls.
DeliverableTally writeDeliverable (const juce::File& folder, const std::vector<exportplan::Deliverable>& deliverables,
                                   const IrSource& irSource, const RawSource& rawSource, double sourceRate,
                                   Sync sync = Sync::yes, const CarryOn& carryOn = {});
}

namespace vesk::packexport::detail
{
// What one call has claimed: the name keys of its paths and the files it has written.
struct Claims
{
    std::set<std::string> keys;
    std::set<std::pair<std::int64_t, std::uint64_t>> written;
};

// Claims the deliverable's name; refuses (counting it in the tally) a name whose key this call
// has seen or a path that reaches a file this call wrote under another name.
bool claimFile (Claims& claims, const exportplan::Deliverable& deliverable, const juce::File& file,
                DeliverableTally& tally);
}
