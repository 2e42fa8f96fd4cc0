/*
 * Tells captured takes from others by their source text, and reads a rig under the guard.
 */
#include "export/TakeRig.h"

#include "persist/RigQueries.h"

namespace vesk
{
bool isCapture (const library::Take& take)
{
    return take.source == "capture";
}
}

namespace vesk::library
{
Result<Rig> guardedReadRig (Library& library, Id<RigTag> rig, std::string_view action)
{
    return library.guard (action, [&library, rig]
    {
        auto read = readRig (library, rig);
        // The refusal has to leave the lambda, since the next statement dereferences read.
        if (! read)
            detail::refuse (FailureKind::gone, "the rig is not in the library");
        return std::move (*read);
    });
}
}
