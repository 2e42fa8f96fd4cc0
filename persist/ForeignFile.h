#pragma once

#include "kit/sql/OpenStore.h"

#include <string>

namespace vesk::library::transfer
{
// Opens a library file that this program did not necessarily make (anything the user picks)
// without a store profile, hardened before its first read: defensive mode on and trusted_schema
// off, so a crafted schema cannot run functions or write to the schema behind the program's back.
// Throws the store kit's StoreError.
korvell::sql::sqlite::Db openForeignFile (const std::string& path, korvell::sql::sqlite::OpenMode mode);
}
