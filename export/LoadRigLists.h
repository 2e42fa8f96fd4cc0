#pragma once

#include "export/RigForm.h"
#include "persist/Failure.h"

#include <optional>

namespace vesk::library
{
class Library;
}

namespace vesk
{
// The cabinet form's lists with the first failure of their reads.
struct LoadedRigLists
{
    RigLists lists;
    std::optional<library::Failure> firstFailure;
};

// Message thread. Reads the ten lists, each through the library's guard in the order the form
// fills them: a list that fails stays empty and the reads go on, so the form still offers the
// rest; the caller reports the first failure.
LoadedRigLists loadRigLists (library::Library& library);
}
