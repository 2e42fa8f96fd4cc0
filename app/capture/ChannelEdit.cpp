/*
 * Turns the channel editor's text fields back into a stored placement. Parsing works on a copy of
 * the starting placement and overwrites only what the user changed, in the order radius, aim,
 * distance. The first text that cannot be read ends it with the untouched start, while a number
 * out of range is clamped, noted and kept.
 */
#include "app/capture/ChannelEdit.h"

#include "app/capture/CaptureTexts.h"
#include "model/TypedNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::capture
{
namespace
{
constexpr double kLongestRadiusMm = 10000; // far beyond any speaker, short of a typing slip's size
constexpr double kMostAimDeg = 90;
constexpr double kMmPerInch = 25.4, kMmPerCm = 10;

}

std::string radiusText (double mm)
{
    // The negated comparison also catches NaN, which a plain "below 0" test would let through to
    // the text.
    if (! (mm >= 0))
        return {};
    return mmText (mm);
}

ChannelEditResult parseChannelEdit (const library::ChannelPlacement& start, const ChannelEditTexts& opened,
                                    const ChannelEditTexts& now, bool grille, bool inches)
{
    ChannelEditResult out;
    out.placement = start;
    const auto changed = [] (const std::string& before, const std::string& after) { return differsTrimmed (before, after); };

    // Held to [least, most], noted when it lay beyond.
    const auto hold = [&out] (ChannelEditResult::Bad field, const std::string& text, double value, double least, double most)
    {
        const auto kept = typed::keptOf (value, least, most);
        if (kept != typed::Kept::asTyped)
            out.held.push_back ({ field, kept, trimBlanks (text) });
        return std::clamp (value, least, most);
    };
    if (grille && changed (opened.radius, now.radius))
    {
        const auto value = typed::readNumber (now.radius, { "mm" });
        if (! value)
            return { ChannelEditResult::radius, start, {} };
        // Rounding comes before the limit check, so 10000.004 becomes 10000 and does not count as
        // beyond the end.
        const auto mm = hold (ChannelEditResult::radius, now.radius, std::round (*value * 100.0) / 100.0, 0, kLongestRadiusMm);
        out.placement.radiusMm = mm;
    }
    if (grille && changed (opened.aim, now.aim))
    {
        // A blanked aim means on-axis, 0 degrees, and not an unreadable field.
        if (trimBlanks (now.aim).empty())
            out.placement.aimDeg = 0.0;
        else
        {
            const auto value = typed::readNumber (now.aim, { "\xc2\xb0" });
            // The result is built afresh here, so a radius already accepted and its held note are
            // dropped too.
            if (! value)
                return { ChannelEditResult::aim, start, {} };
            out.placement.aimDeg = hold (ChannelEditResult::aim, now.aim, *value, 0, kMostAimDeg);
        }
    }
    if (changed (opened.distance, now.distance))
    {
        if (trimBlanks (now.distance).empty())
        {
            // Value and unit are cleared together, so a unit never remains without its distance.
            out.placement.distanceMm.reset();
            out.placement.distanceUnit.reset();
        }
        else
        {
            const auto value = typed::readNumber (now.distance, { inches ? "in" : "cm" });
            if (! value)
                return { ChannelEditResult::distance, start, {} };
            out.placement.distanceMm = hold (ChannelEditResult::distance, now.distance, *value, 0, std::numeric_limits<double>::max())
                                       * (inches ? kMmPerInch : kMmPerCm);
            // The length itself is kept in millimetres: 2 typed in inches is stored as 50.8 with
            // the unit "in".
            out.placement.distanceUnit = inches ? "in" : "cm";
        }
    }
    return out;
}
}
