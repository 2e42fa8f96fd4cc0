#pragma once

#include "export/DeliverableTally.h"
#include "export/ExportPlan.h"
#include "persist/Library.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace vesk::takeexport
{
// What one take export is asked for.
struct Request
{
    exportplan::Selection selection;
    std::string author;  // its initials are the export code while none is stored
    bool inches = false; // the session's distance unit; the microphones' unit when they state none
    bool rawAllowed = true; // false for a session opened from a pack
    std::optional<std::string> typedCode;
    std::string fileCabName; // empty: the automatic cab name
};

// Message thread. Reads the take's channels, IRs, mixes, rig and catalogues, plans the files and
// writes them under folder, which it neither checks nor empties. A failed read ends the export
// before any file is made; a mix that is not the take's is a failure of kind gone.
library::Result<DeliverableTally> write (library::Library& library, const library::Take& take,
                                         std::optional<library::Id<library::MixTag>> mix, const Request& request,
                                         const juce::File& folder);
}
