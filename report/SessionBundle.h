#pragma once

#include "export/DeliverableTally.h"
#include "export/SessionMeta.h"
#include "report/SessionReport.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The session bundle: one zip on the desktop with "report.md", "report.html" and the take's
// deliverables under "deliverables/". The working folders live in the user's private temporary
// root and are gone when a bundle returns, whatever its outcome. Message thread: it runs
// synchronously, the take export included.
namespace vesk::report
{
// Writes the deliverables into the folder it is given.
using ExportInto = std::function<DeliverableTally (const juce::File& folder)>;

struct BundleZip
{
    bool zipped = false;           // the zip was written and moved into place
    std::int32_t deliverables = 0; // the tally's written
    DeliverableTally tally;
};

// Zips the report folder's files and the deliverables exportInto writes into the fresh folder
// beside it ("_deliv" appended), then removes that folder. A failed deliverable writes no zip and
// leaves a file already at target as it was.
BundleZip zipBundle (const juce::File& reportFolder, const juce::File& target, const ExportInto& exportInto);

// What one bundle is made of.
struct BundleRequest
{
    juce::String sessionName;
    SessionMeta sessionWords;
    juce::String interfaceName; // the audio device in use; empty when none is open
    std::vector<TakeReport> reports;
    juce::StringArray leftOut; // one line per held-back take
    std::optional<std::filesystem::path> tempRoot; // the private root; absent when it could not be made
    juce::File desktop; // an existing folder: the desktop, or the home folder without one
    ExportInto exportInto;
};

struct BundleOutcome
{
    juce::String line;
    juce::File zip; // set only for a bundle that was saved
};

// The reports, the zip and the status line.
BundleOutcome writeBundle (const BundleRequest& request);

namespace detail
{
// Makes the first free "halcyra-bundle", "halcyra-bundle2", ... under root, private to the user;
// the empty file when none could be made.
juce::File makeWorkingFolder (const juce::File& root);

// The zip's place on the desktop: the session's name made legal for a file, "_bundle.zip" appended.
juce::File bundleTarget (const juce::File& desktop, const juce::String& sessionName);

// Every line feed as CR LF; a CR LF already there stays one.
std::string withCrLf (std::string_view text);

// The regular files below the folder, sorted by their relative path; links are neither followed
// nor listed.
std::vector<std::filesystem::path> filesBelow (const std::filesystem::path& folder);
}
}
