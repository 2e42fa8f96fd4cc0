#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatManager;
class File;
}

// Turning chosen IR files into IRs ready for an IR mix: reading, bringing each to the mix's rate,
// cutting to 2 s, aligning onsets and guessing the microphone. No window and no library: the
// caller stores the result. Message thread (any thread but the audio thread); allocates.
namespace vesk::irimport
{
// Every imported IR is cut to this length.
inline constexpr double kIrSeconds = 2.0;
inline constexpr std::int64_t kMostIrs = 8;

enum class ImportMode
{
    addToMix,
    newMix,
};

struct CatalogueModel
{
    std::int64_t id = 0;
    std::string name;
};

// Where an import starts: how many IRs still fit, the onset later files are shifted onto (none:
// the first accepted file sets it) and the rate they are brought to (0: the first file's own).
struct ImportStart
{
    std::int64_t room = kMostIrs;
    std::optional<std::int64_t> referenceOnset;
    double targetRate = 0.0;
};

// A new IR mix: room for eight, no reference, no rate.
ImportStart newMixStart();

// An IR mix in view: the room its channels leave, the onset of its first IR as loaded (none with
// no IR loaded, 0 for an empty first IR) and its loaded rate (0 with no IR loaded).
ImportStart addStart (std::size_t channelsHeld, const std::vector<std::vector<float>>& loadedIrs, double loadedRate);

struct PlannedIr
{
    std::string fileName; // with its extension
    std::optional<std::int64_t> micModel;
    std::vector<float> samples;
};

struct ImportPlan
{
    std::vector<PlannedIr> irs;
    std::vector<std::string> skipped; // each the file name, with " (" reason ")" when there is one
    double targetRate = 0.0;          // the rate of every IR in irs
};

// Reads the files in order; a file beyond the room, one that no reader opens or one out of bounds
// is skipped and named.
ImportPlan planImport (juce::AudioFormatManager& formats, const std::vector<juce::File>& files, ImportStart start,
                       const std::vector<CatalogueModel>& catalogue);

// The model id whose catalogue name is byte for byte the guess for this file stem; none without one.
std::optional<std::int64_t> micModelFor (const std::string& fileStem, const std::vector<CatalogueModel>& catalogue);


// The patterns the file chooser offers.
inline constexpr const char* kChooserPatterns = "*.wav;*.aif;*.aiff;*.flac";

// An IR mix in view adds to it; no take, or a captured take, in view makes a new IR mix.
ImportMode importModeFor (bool irMixInView) noexcept;

// The file chooser's title for the mode.
std::string chooserTitle (ImportMode mode);

// The Mix page's line when the IR mix in view already holds eight IRs (the chooser does not open).
std::string fullMixStatus();

// The Mix page's line after a new, empty IR mix was made.
std::string emptyMixStatus (bool irImportOn);

// The Mix page's line after an import that stored `added` IRs (0: nothing was stored), with the
// skipped files after two blanks: "Skipped: a, b (the mix is full).".
std::string importStatus (ImportMode mode, std::size_t added, const std::vector<std::string>& skipped);
}
