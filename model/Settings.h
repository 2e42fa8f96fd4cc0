#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The keys of "settings.xml" and the few typed readings every layer shares. Key names are
// case-sensitive; every value is stored as text.
namespace vesk::settings
{
inline constexpr const char* kUpdateLastSeenLatest = "updateLastSeenLatest";
inline constexpr const char* kUpdateLastCheckEpoch = "updateLastCheckEpoch";
inline constexpr const char* kUpdateAutoCheck = "updateAutoCheck";
inline constexpr const char* kLibraryPath = "library.path";
inline constexpr const char* kLibraryRecentPrefix = "library.recent."; // followed by 1 to 5
inline constexpr int kRecentCount = 5;
inline constexpr const char* kAudioType = "audio.type";
inline constexpr const char* kAudioInput = "audio.input";
inline constexpr const char* kAudioOutput = "audio.output";
inline constexpr const char* kAudioOutputs = "audio.outputs"; // channel numbers joined by ","
inline constexpr const char* kInputPrefix = "input.";         // followed by a place id
inline constexpr const char* kExportCode = "exportCode";
inline constexpr const char* kIrImport = "irImport";
inline constexpr const char* kPacks = "packs";
inline constexpr const char* kRadiusScan = "radiusScan";

// What a place's remembered input says.
struct PlaceInput
{
    bool chosen = false; // false: nothing stored for the place yet
    int input = 0;       // counted from 1; 0 or less: explicitly no input
};

PlaceInput readPlaceInput (const juce::PropertySet& file, std::string_view placeId);
// A number above 0 is stored as it is, 0 or less as 0 (explicitly no input); no value removes
// the key, so the place reads as not yet chosen.
void writePlaceInput (juce::PropertySet& file, std::string_view placeId, std::optional<int> input);

std::vector<std::string> readRecent (const juce::PropertySet& file);
// Stores the list (at most five, in order) and removes the keys past it.
void writeRecent (juce::PropertySet& file, const std::vector<std::string>& paths);

// Off when absent.
bool featureOn (const juce::PropertySet& file, const char* key);
}
