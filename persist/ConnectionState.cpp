/*
 * Compares the identity of the file behind the descriptor with that of the file now found under
 * the connection's main file name, and lets SQLite's own test overrule a match.
 */
#include "persist/ConnectionState.h"

#include "kit/sql/OpenStore.h"
#include "persist/FileId.h"

namespace vesk::library::transfer
{
ConnectionState connectionState (korvell::sql::sqlite::Db& connection, int descriptor)
{
    const auto held = descriptorIdentity (descriptor);
    const auto name = korvell::sql::sqlite::mainFileName (connection);
    const auto named = name.empty() ? std::nullopt : fileIdentity (name);

    const bool hasMoved = connection.mainFileMoved();

    if (! held || ! named)
        return ConnectionState::moved;
    // Comes before hasMoved is looked at: an untrusted identity gives cannotTell even when SQLite
    // reports a move.
    if (! held->trusted || ! named->trusted)
        return ConnectionState::cannotTell;
    if (hasMoved || held->device != named->device || held->inode != named->inode)
        return ConnectionState::moved;
    return ConnectionState::same;
}
}
