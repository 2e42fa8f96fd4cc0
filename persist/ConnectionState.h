#pragma once

#include "kit/sql/Db.h"

namespace vesk::library::transfer
{
enum class ConnectionState : int
{
    same = 0,
    moved = 1,
    cannotTell = 2,
};

// Whether the connection's main file is the file behind the descriptor: by device and inode, and
// by SQLite's own test of whether the file it has open has moved.
ConnectionState connectionState (korvell::sql::sqlite::Db& connection, int descriptor);
}
