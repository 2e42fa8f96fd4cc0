#pragma once

#include <cstddef>
#include <span>
#include <string>

// Files written whole: never half-written in place.
namespace vesk::packexport
{
// Whether a written file is pushed to the drive before it is moved into place. Only a file that
// is the finished product in the user's folder needs it; a build's own temporary files, which it
// reads back and removes, are safe without it.
enum class Sync
{
    no,
    yes
};

// Writes the bytes into a new file beside the path, syncs it (Sync::yes) and moves it over the
// path, then syncs the folder (Sync::yes). True only when every byte reached the file and its
// close succeeded; on any failure nothing is left beside and a file already at the path stays as
// it was.
bool writeWholeFile (const std::string& path, std::span<const std::byte> bytes, Sync sync = Sync::yes);
}
