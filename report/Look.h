#pragma once

#include "model/PackModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vesk::report
{
// The colours and words every report page and placement picture is drawn with. Colours are "#"
// and six upper-case hexadecimal digits (red, green, blue).
struct Look
{
    std::array<std::string, 6> slotColours; // grille_a, grille_b, grille_c, grille_d, room, rear
    std::string violet;
    std::string lilac;
    std::string orange;
    // The display word of a lookup code; when empty, codes are shown as they are.
    std::function<std::string (const std::string&)> words;
};

// "#RRGGBB" of an ARGB colour; the alpha is dropped.
std::string colourText (std::uint32_t argb);

// The look made of the brand's colours, without words.
Look brandLook();

namespace detail
{
struct Captions
{
    std::string front = "The speaker from the front";
    std::string side = "The speaker from the side";
    bool inches = false;
};

// Distances are shown in inches only for the unit code "in".
Captions captions (std::string_view distanceUnitCode);
// The captions of a pack: its card's distance unit.
Captions captions (const PackModel& model);
}
}
