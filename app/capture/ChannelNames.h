#pragma once

#include "export/MicPlacement.h"
#include "persist/Records.h"

#include <cstdint>
#include <string>

// How a stored channel is told to the user: a short label, a long name safe inside a file name and
// a colour. No window; any thread.
namespace vesk
{
// The place of a channel, 0 to 5 for the six places; a channel without a known place takes its
// colour from its ordinal: 0 below 2, else (ordinal - 1) mod 8.
int channelPlace (const MicPlacement& placement, std::int32_t ordinal);

// "mic{n} {model} (in{input})", "?" for a missing model and input 0 when none is stated.
std::string channelLabel (const MicPlacement& placement, int index);

// The model (or "mic{n}"), " - ", and the zone or kind with its radius token and distance.
std::string placementText (const MicPlacement& placement, int index);

// The placement words made safe inside a file name; an imported IR's model or file name.
std::string channelLongName (const library::Channel& channel, const std::string& modelName, bool inches, int index,
                             double speakerInches);

// "mic{n} {name} (IR {ordinal})" for an imported IR: its model, else its file name without the extension.
std::string importedLabel (const library::Channel& channel, const std::string& modelName, int index);

// The channel's colour as 32-bit ARGB: the place's slot colour.
std::uint32_t channelColour (const library::Channel& channel, const MicPlacement& placement);
}
