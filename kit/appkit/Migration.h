#pragma once

#include "kit/appkit/Card.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The carry of data and settings from a product's former data folders into its current one.
// Former folders are only read. Every carry is built under a hidden staging name beside its
// target and put in place by one rename that never replaces, so the target is complete or absent.
// Message thread, once per start, before anything opens the settings file or the library.
namespace korvell::appkit::migration
{
// Where one product name keeps its things.
struct Places
{
    juce::File folder;                      // the data folder; the settings file itself when settingsName is empty
    juce::String settingsName;              // the settings file inside folder
    juce::File mergeFolder;                 // a folder gathered from every former name; empty: none
    std::optional<juce::String> mergeName;  // the sub-folder that receives this name's merge folder
};

enum class Status
{
    nothing = 0, // no former place had anything to carry
    present = 1, // the current place is there already or cannot take a carry
    carried = 2,
    failed = 3,
};

struct Outcome
{
    Status status = Status::nothing;
    juce::String from; // the former name carried, or whose carry failed
    Status mergeStatus = Status::nothing;
    std::vector<std::pair<juce::String, juce::String>> merged; // former name, sub-folder (relative)
    std::int32_t linksKept = 0;
    std::int32_t linksLost = 0;
};

using PlacesProvider = std::function<Places (const juce::String& productName)>;

// The staging prefix: ".mf-carry-" and eight lower-case hexadecimal digits name a staging copy.
inline constexpr const char* kStagingPrefix = ".mf-carry-";
// An empty file of this name says a merge folder has been carried; copies never carry it over.
inline constexpr const char* kCarriedMarker = ".mf-carried";

// Carries the first former name's folder (whole, into a missing or empty current folder) or its
// settings file (into a current folder without one), and gathers former merge folders. An empty
// provider carries nothing.
Outcome carry (const Card& card, const PlacesProvider& places);

namespace detail
{
// A symbolic link that does not lead to a folder.
bool deadLink (const juce::File& file);

// Removes staging copies in the folder last changed more than a day ago; links are never
// followed or removed.
void sweepStaging (const juce::File& folder);

// Copies the tree of from into the new folder to, at most 128 levels deep.
bool copyTree (const juce::File& from, const juce::File& to, Outcome& outcome, int depth = 0);
}
}
