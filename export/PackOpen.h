#pragma once

#include "persist/PackRead.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace juce
{
class ZipFile;
}

// Turning a file the user picked (a ".cabpack" or a pack zip) into a verified pack or the stage
// at which the opening stopped. Runs on the opening's worker thread; never changes, moves or
// deletes the picked file and never throws.
namespace vesk::packopen
{
// Where an opening ended; stored in the outcome as its number.
enum class Stage : int
{
    opened = 0,
    refused = 1,
    libraryInUse = 2,
    zipUnreadable = 3,
    noPackInZip = 4,
    severalPacksInZip = 5,
};

enum class NameKind : int
{
    pack = 0,  // ends in ".cabpack"
    zip = 1,   // ends in ".zip"
    other = 2,
};

// The result of one opening, moved between threads inside a shared pointer.
struct Outcome
{
    std::optional<pack::Verified> pack;
    int stage = 0;
    pack::Refusal refusal;
    std::string fileName; // the picked path's last component, UTF-8
};

// Sizes a pack zip's directory may not pass: checked from its end record before the zip reader,
// which takes the record at its word, reads anything.
inline constexpr std::uint64_t kMostZipEntries = 65535;
inline constexpr std::uint64_t kMostZipDirectoryBytes = 16777216;

// The file name after the last '/' or '\\', by its ending in any ASCII case, with at least one
// character before the ending. Any thread.
NameKind isPackName (std::string_view name);

// Whether a zip entry is the pack inside the zip: not a folder, not a resource copy an archiver
// adds ("__MACOSX/", "._" names), and a pack name.
bool isPackEntry (std::string_view name);

// Inflates one entry into target through one 64 KiB buffer, never past limit bytes; polls cancel
// before every read. Empty on success; a partial copy is left for the caller's folder removal.
std::optional<pack::Refusal> extractEntry (juce::ZipFile& zip, int index, const std::filesystem::path& target,
                                           std::uint64_t limit, const std::atomic<bool>* cancel);

// Sets the stage and an opener's own refusal (empty message, the text in the detail, step 0).
Outcome refusedOutcome (Outcome outcome, Stage stage, pack::RefusalKind kind, std::string detail);

// The picked file as a verified pack or why not; private folders go under base (made when missing).
Outcome open (const std::filesystem::path& picked, const std::filesystem::path& base, const pack::ReadLimits& limits);
}

namespace vesk::packopen::detail
{
// What a zip's end record says of its directory, checked against the file's length and the limits
// above; empty when it is sound, else the refusal's stage, kind and detail.
struct ZipDirectoryFault
{
    Stage stage = Stage::zipUnreadable;
    pack::RefusalKind kind = pack::RefusalKind::notAPack;
    std::string detail;
};
std::optional<ZipDirectoryFault> checkZipDirectory (const std::filesystem::path& zip);
}
