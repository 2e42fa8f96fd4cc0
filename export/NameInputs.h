#pragma once

#include "export/CabFormRig.h"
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
}
