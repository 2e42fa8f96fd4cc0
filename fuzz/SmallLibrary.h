#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The store the rollback target plays journals into: 16 KiB pages and incremental auto-vacuum as
// a library has them, a table of short rows with an index and one of blobs across overflow pages,
// made the same way byte for byte every time, so a journal written beside one copy of it fits
// every other.
namespace vesk::fuzzing
{
// Makes it at the path (replacing what is there); its bytes.
std::string makeSmallLibrary (const std::filesystem::path& path);

// The writes whose journals, taken while each runs on a cache of two pages (its pages have
// reached the file), are the target's seeds: one that grows the file, one over existing pages,
// one that frees pages.
std::vector<std::string> smallLibraryWrites();
}
