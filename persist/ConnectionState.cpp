#include "persist/ConnectionState.h"

#include "kit/sql/OpenStore.h"
#include "persist/FileId.h"

#include <sqlite3.h>

namespace vesk::library::transfer
{
ConnectionState connectionState (korvell::sql::sqlite::Db& connection, int descriptor)
{
    const auto held = descriptorIdentity (descriptor);
    const auto name = korvell::sql::sqlite::mainFileName (connection);
    const auto named = name.empty() ? std::nullopt : fileIdentity (name);

    int hasMoved = 0;
    if (::sqlite3_file_control (connection.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &hasMoved) != SQLITE_OK)
        hasMoved = 1;

    if (! held || ! named)
        return ConnectionState::moved;
    if (! held->trusted || ! named->trusted)
        return ConnectionState::cannotTell;
    if (hasMoved != 0 || held->device != named->device || held->inode != named->inode)
        return ConnectionState::moved;
    return ConnectionState::same;
}
}
