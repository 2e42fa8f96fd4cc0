#pragma once

#include "export/PackProblem.h"
#include "model/PackModel.h"
#include "report/Look.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The licence text and the placement picture files of a pack. Pure; any thread.
namespace vesk::report
{
// The pack dialog's card as the pack maker reads it.
using CardText = packexport::CardText;

// A picture's path inside the pack folder and its SVG text.
using PlacementFile = std::pair<std::string, std::string>;

// The whole of LICENCE.txt: line feeds only, one at the end, no byte order mark.
juce::String licenceText (const std::string& madeWithVersion, const CardText& card);

// One picture per take, in take order, under "placement/".
std::vector<PlacementFile> placementFiles (const PackModel& model, const Look& look);

namespace detail
{
// "take-07.svg": the number at least two digits wide.
std::string pictureName (int takeNumber);
}
}
