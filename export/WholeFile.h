#pragma once

#include <cstddef>
#include <span>
#include <string>

// Files written whole: never half-written in place.
namespace vesk::packexport
{
// Writes the bytes into a new file beside the path, syncs it and moves it over the path, then
// syncs the folder. True only when every byte reached the file and its close succeeded; on any
// failure nothing is left beside and a file already at the path stays as it was.
bool writeWholeFile (const std::string& path, std::span<const std::byte> bytes);
}
