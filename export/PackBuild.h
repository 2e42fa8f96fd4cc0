#pragma once

#include "export/DeliverableWriter.h"
#include "export/PackJob.h"
#include "persist/Leftovers.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::packexport
{
// Turns the job into the pack zip at target: the IR files, the pack file written, read back and
// compared, the report, the licence text and the pictures, all in a private temporary folder that
// is then zipped beside the target and moved over it. Expected failures and a cancel come back as
// the result's kind; the target is touched only by the final move, and the temporary folder and
// the temporary zip are gone on every way out, also when an exception leaves the build. The pack
// maker's worker thread; reads the job only and touches neither the library nor the UI.
Built build (const Job& job, const juce::File& target, const Progress& progress);

// Makes a build's folder (mode 0700, held and marked as this process's work) under base, creating
// base first; on failure error receives the system's text and nothing is returned.
std::optional<library::transfer::WorkPlace> makeTempFolder (const std::filesystem::path& base, std::string& error);

// "placement/", at least one ASCII letter, digit, "_" or "-", then ".svg".
bool isPictureName (const std::string& name);
}

namespace vesk::packexport::detail
{
// The IRs of one take as its files are cut from them: every channel padded with zeros to the
// take's longest IR, and the take's mixes (indices from the channel count on) rendered from those
// once each and scaled to a peak of 0.98. Lives for the writing of one take.
class TakeIrs
{
public:
    explicit TakeIrs (const PackTake& take);

    // The channel's padded IR or the mix's render; empty for an index that is neither.
    const std::vector<float>& operator() (std::int32_t index);

private:
    const PackTake& take;
    std::vector<std::vector<float>> padded;
    std::map<std::int32_t, std::vector<float>> renders;
};
}
