#pragma once

#include "export/RigForm.h"

// The form with the stock setup of its chosen cabinet model filled in. Only what the user has not
// chosen is filled, and the values the form itself puts into unset fields (instrument "guitar",
// enclosure "cabinet", "no tweeter") count as not chosen; the amp, the room and the cabinet model
// never change. A stock value the lists cannot place is skipped. Never fails; no side effects.
RigForm withStock (RigForm form, const RigLists& lists);
