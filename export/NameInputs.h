#pragma once

#include "export/CabFormRig.h"
#include "export/ExportPlan.h"
#include "persist/Records.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk
{
// The rig the cabinet form's positions state: the codes and catalogue ids at the chosen places.
library::Rig rigFromForm (const RigLists& lists, const RigForm& form);
}

namespace vesk::exportplan
{
// The automatic cab name for files: the cabinet model's word of the take's own rig when it gives
// one, else that of the rig the cabinet form states now (possibly empty).
std::string cabNameForFiles (const CabFormRig& form, const std::optional<library::Rig>& takeRig, const RigForm& formNow);

// The name of the mix being edited: the current mix's, else "Main", in a session opened from a
// pack the user's own copy of it ("Main (mine)"), since the author's mixes there stay locked.
std::string currentMixName (const std::vector<std::string>& mixNames, int currentIndex, bool packMode);

// One entry of the mix list of the take in view.
struct MixListEntry
{
    std::string name;
    bool fromPack = false; // the author's mix of a pack: locked
};

// The name a mix is listed under: the author's locked mixes say so; outside the list, "Main".
std::string mixDisplayName (const std::vector<MixListEntry>& mixes, int index);

// "Files will be named:" and, one per line in the plan's order, the mix files and the first two
// microphone files, "\u2026" standing in for any further ones: what an export at 48 kHz and 2048
// samples would write, the mix files named after mixName. Empty without microphones.
std::string namesPreview (const NameParts& parts, const std::string& mixName);
}
