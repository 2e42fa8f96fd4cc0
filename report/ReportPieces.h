#pragma once

#include "export/SessionMeta.h"
#include "model/PackModel.h"
#include "report/Look.h"
#include "report/PlacementScene.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

// The pieces the pack's report page, its placement files and the session bundle's reports share.
// Pure functions of their arguments; any thread.
namespace vesk::report::detail
{
// The rig in four lines; amp and room may be empty.
struct RigLines
{
    juce::String cabinet;
    juce::String instrumentEnclosure;
    juce::String amp;
    juce::String room;
};

// What the placement pictures read of a pack take.
placement::PlacedTake placedTake (const PackTake& take);

// The page's <style> element as one line.
std::string css (const Look& look);

// The take's placement picture, with no place selected: the picture file and the picture in its tab.
std::string takePictures (const PackTake& take, const Look& look, const Captions& captions);

// "place", "mic", "zone", "radius", "angle", "aim", "distance".
juce::StringArray micTableColumns();

// One row of header cells; the column texts are written as they are.
juce::String headerRow (const juce::StringArray& columns);

// One text per column of micTableColumns, UTF-8.
std::vector<std::string> micCells (const PackChannel& channel, bool inches, double speakerInches);

// "Take {n}", and " - " and the name when it has one.
juce::String takeTitle (const PackTake& take);

// The rig of a pack take in words; the author and the unit stay empty.
SessionMeta metaOf (const PackRig& rig, const Look& look);

// piece is applied to every value taken from the record; the separator goes between the speaker
// count and size as it is.
RigLines rigText (const SessionMeta& meta, const juce::String& separator, const std::function<juce::String (const juce::String&)>& piece);

// The rig lines as <div> rows, escaped; the caller wraps them.
juce::String rigHtml (const SessionMeta& meta);

// & first, then < > " and ' as entities; nothing else changes.
juce::String escapeHtml (const juce::String& text);

// "Grille" for places 0 to 3, "Room" for 4, "Rear" for 5.
juce::String zoneWord (int slot);

// "Cap", "Cap Edge", "Cone", "Cone Edge" for 0 to 3; empty otherwise.
juce::String partWord (int part);

// "A" to "F" for places 0 to 5, " · " and the zone word; empty for any other index.
std::string placeText (int index);

// Whole degrees (halves away from zero, not finite as 0) and "°".
std::string degreesText (double degrees);
}
