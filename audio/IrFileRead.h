#pragma once

#include <optional>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatManager;
class File;
}

// Reading one IR file made elsewhere. Outside files are not trusted: only the first channel and
// only the part that is kept are read, and rates and channel counts beyond any IR's are refused.
// Message thread (any thread but the audio thread); allocates.
namespace vesk::irimport
{
// Rates and channel counts an IR file may have.
inline constexpr double kLowestFileRate = 8000.0;
inline constexpr double kHighestFileRate = 768000.0;
inline constexpr unsigned int kMostFileChannels = 64;

struct IrFile
{
    double sampleRate = 0.0;
    std::vector<float> samples; // the first channel
};

// The file, or why it is skipped: an empty reason when no reader opens it or it has no samples or
// no rate; a reason in lower-case English when its rate or channel count is out of bounds or a
// sample it would keep is not a finite number.
struct IrFileRead
{
    std::optional<IrFile> file;
    std::string reason;
};

// Reads at most keepSeconds of the file at its own rate, plus the resampler's reach when it is to
// be brought to targetRate (0: not known yet, the file's own rate is kept).
IrFileRead readIrFile (juce::AudioFormatManager& formats, const juce::File& file, double keepSeconds, double targetRate);
}
