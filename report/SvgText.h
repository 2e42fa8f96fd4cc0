#pragma once

#include <string>
#include <string_view>

// The texts every placement picture is written with.
namespace vesk::placement
{
// A coordinate or size: at most one decimal (the fraction rounded at seven decimals, then half up
// to tenths), no trailing ".0", no exponent, never "-0"; not finite is 0.
std::string number (double value);

// At most three decimals, halves away from zero, trailing zeros dropped; for glyph scales and
// hot-spot percentages.
std::string preciseNumber (double value);

// "#" and six lower-case hex digits, or "#9d97b8" for anything that is not six hex digits after
// at most one leading "#".
std::string parseColour (std::string_view text);

// Text content and attribute values: the five XML specials as entities, control bytes dropped
// except tab and line feed, every other byte (UTF-8 included) unchanged.
std::string escapeXml (std::string_view text);
}
