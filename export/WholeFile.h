#pragma once

#include <cstddef>
#include <cstdint>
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

// What became of a write: true when the file is in place; otherwise error holds the system's
// error number of the step that failed, or 0 when the bytes were refused before a file was made.
struct Written
{
    bool ok = false;
    int error = 0;

    explicit operator bool() const { return ok; }
};

// Writes the bytes into a new file beside the path, syncs it (Sync::yes) and moves it over the
// path, then syncs the folder (Sync::yes). Written only when every byte reached the file and its
// close succeeded; on any failure nothing is left beside and a file already at the path stays as
// it was.
Written writeWholeFile (const std::string& path, std::span<const std::byte> bytes, Sync sync = Sync::yes);
}
