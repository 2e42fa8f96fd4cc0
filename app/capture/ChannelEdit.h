#pragma once

#include "model/TypedNumber.h"
#include "persist/Records.h"

#include <optional>
#include <string>
#include <vector>

// The channel editor's texts and the reading of its fields. No window; message thread.
namespace vesk::capture
{
// The radius field's text: two decimals with trailing zeros and point removed; empty below 0.
std::string radiusText (double mm);

// The three fields' texts, as filled in when the editor opened or as they stand at Save.
struct ChannelEditTexts
{
    std::string radius, aim, distance;
};

struct ChannelEditResult
{
    enum Bad
    {
        none,
        radius,
        aim,
        distance,
    };

    Bad bad = none; // the first field that cannot be read; nothing is written then
    library::ChannelPlacement placement;

    // A field whose number lay beyond what it allows and was set to its nearest end.
    struct Held
    {
        Bad field = none;
        typed::Kept kept = typed::Kept::asTyped;
        std::string typed;
    };
    std::vector<Held> held;
};

// Reads only the fields whose trimmed text changed since opening, as every number field reads:
// a number beyond what a field allows (radius 0 to 10000 mm, aim 0 to 90 degrees, distance 0
// and more) is set to its nearest end and listed in `held`; unchanged fields keep the
// starting values, so a stored 12.346 mm shown as 12.35 stays 12.346. The radius and aim are read
// only when `grille`; the distance is in inches when `inches`, else centimetres.
ChannelEditResult parseChannelEdit (const library::ChannelPlacement& start, const ChannelEditTexts& opened,
                                    const ChannelEditTexts& now, bool grille, bool inches);
}
