#pragma once

#include "persist/Records.h"

#include <optional>
#include <string>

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
};

// Reads only the fields whose trimmed text changed since opening; unchanged fields keep the
// starting values, so a stored 12.346 mm shown as 12.35 stays 12.346. The radius and aim are read
// only when `grille`; the distance is in inches when `inches`, else centimetres.
ChannelEditResult parseChannelEdit (const library::ChannelPlacement& start, const ChannelEditTexts& opened,
                                    const ChannelEditTexts& now, bool grille, bool inches);
}
