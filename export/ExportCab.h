#pragma once

#include "persist/Library.h"
#include "persist/Records.h"

#include <string_view>

namespace vesk::library
{
// Stores the session's cab name for files (empty: the automatic name), one write through the
// guard. Refuses more than 32 bytes or any byte but ASCII letters, digits and dashes (invalid),
// and a session that is not there (gone).
Result<void> setExportCab (Library& library, Id<SessionTag> session, std::string_view name, std::string_view action);
}
