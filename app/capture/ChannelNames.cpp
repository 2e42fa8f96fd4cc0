/*
 * Builds the labels, long names and colours by which stored channels are told apart. A channel
 * with a slot was captured here and is described by its placement; one without a slot is treated
 * as an imported IR and goes by its model or file name and its ordinal. The long names of both
 * kinds pass through safeFileText last.
 */
#include "app/capture/ChannelNames.h"

#include "app/capture/CaptureTexts.h"
#include "export/FilePieces.h"
#include "kit/appkit/Brand.h"

#include <algorithm>

namespace vesk
{
namespace
{
std::string fileStem (const std::string& name)
{
    // Only the last dot counts: "a.b.wav" gives "a.b", and a name without a dot is returned whole.
    const auto dot = name.rfind ('.');
    return dot == std::string::npos ? name : name.substr (0, dot);
}

std::string importedName (const library::Channel& channel, const std::string& modelName)
{
    return modelName.empty() ? fileStem (channel.sourceFileName.value_or (std::string {})) : modelName;
}

std::string trimmed (const std::string& text)
{
    constexpr const char* kBlanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of (kBlanks);
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (kBlanks) - first + 1);
}

int ordinalPlace (std::int32_t ordinal)
{
    // Ordinal 2 gives 1, 8 gives 7 and 9 wraps round to 0; zero and negative ordinals also give 0.
    return ordinal < 2 ? 0 : (ordinal - 1) % 8;
}
}

int channelPlace (const MicPlacement& placement, std::int32_t ordinal)
{
    return placement.placeIndex >= 0 ? placement.placeIndex : ordinalPlace (ordinal);
}

std::string channelLabel (const MicPlacement& placement, int index)
{
    // Indexes count from 0 and the shown number from 1; the input is shown as stored, with
    // negatives raised to 0.
    return "mic" + std::to_string (index + 1) + " " + (placement.model.empty() ? "?" : placement.model) + " (in"
           + std::to_string (std::max (placement.input, 0)) + ")";
}

std::string placementText (const MicPlacement& placement, int index)
{
    const auto name = placement.model.empty() ? "mic" + std::to_string (index + 1) : placement.model;
    const bool grille = placement.kind == "grille";
    // Only a grille mic stands at a radius; an unstated one stands at the centre.
    const double radius = grille ? std::max (placement.radiusMm, 0.0) : -1.0;
    auto words = withRadius (grille ? placement.zone : placement.kind, radius);
    if (! placement.distanceText.empty())
        words += " " + placement.distanceText + placement.unitText;
    // With no zone or kind, the distance was appended after a leading blank, which is cut here.
    words = trimmed (words);
    return words.empty() ? name : name + " - " + words;
}

std::string channelLongName (const library::Channel& channel, const std::string& modelName, bool inches, int index,
                             double speakerInches)
{
    if (! channel.slot)
        return exportplan::safeFileText (importedName (channel, modelName));
    return exportplan::safeFileText (placementText (MicPlacement::fromChannel (channel, modelName, inches, speakerInches), index));
}

std::string importedLabel (const library::Channel& channel, const std::string& modelName, int index)
{
    return "mic" + std::to_string (index + 1) + " " + importedName (channel, modelName) + " (IR " + std::to_string (channel.ordinal)
           + ")";
}

std::uint32_t channelColour (const library::Channel& channel, const MicPlacement& placement)
{
    const auto& colours = korvell::appkit::brand::slotColours;
    // channelPlace passes on a placeIndex without an upper limit, so the clamp keeps it inside the
    // colour table. An imported channel ignores the placement altogether.
    const int place = channel.slot ? std::clamp (channelPlace (placement, channel.ordinal), 0, 7) : ordinalPlace (channel.ordinal);
    return colours[static_cast<std::size_t> (place)].getARGB();
}
}
