#include "app/capture/ChannelEdit.h"

#include "app/capture/CaptureTexts.h"
#include "model/TypedNumber.h"

#include <cmath>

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

    if (grille && changed (opened.radius, now.radius))
    {
        const auto value = typed::readNumber (now.radius);
        if (! value || *value < 0 || *value > kLongestRadiusMm)
            return { ChannelEditResult::radius, start };
        out.placement.radiusMm = std::round (*value * 100.0) / 100.0;
    }
    if (grille && changed (opened.aim, now.aim))
    {
        if (trimBlanks (now.aim).empty())
            out.placement.aimDeg = 0.0;
        else
        {
            const auto value = typed::readNumber (now.aim);
            if (! value || *value < 0 || *value > kMostAimDeg)
                return { ChannelEditResult::aim, start };
            out.placement.aimDeg = *value;
        }
    }
    if (changed (opened.distance, now.distance))
    {
        if (trimBlanks (now.distance).empty())
        {
            out.placement.distanceMm.reset();
            out.placement.distanceUnit.reset();
        }
        else
        {
            const auto value = typed::readNumber (now.distance);
            if (! value || *value < 0)
                return { ChannelEditResult::distance, start };
            out.placement.distanceMm = *value * (inches ? kMmPerInch : kMmPerCm);
            out.placement.distanceUnit = inches ? "in" : "cm";
        }
    }
    return out;
}
}
