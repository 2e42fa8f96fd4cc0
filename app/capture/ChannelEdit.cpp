#include "app/capture/ChannelEdit.h"

#include "app/capture/CaptureTexts.h"

#include <cmath>

namespace vesk::capture
{
namespace
{
constexpr double kLongestRadiusMm = 10000; // far beyond any speaker, short of a typing slip's size
constexpr double kMostAimDeg = 90;
constexpr int kMostDigits = 12;            // whole in a double, so the typed value is exact
constexpr double kMmPerInch = 25.4, kMmPerCm = 10;

}

std::string radiusText (double mm)
{
    if (! (mm >= 0))
        return {};
    return mmText (mm);
}

std::optional<double> parseFieldNumber (const std::string& text)
{
    const auto t = trimBlanks (text);
    long long whole = 0;
    int digits = 0, afterPoint = 0;
    bool point = false;
    for (const char c : t)
    {
        // A comma is the decimal mark in many of the languages the app speaks.
        if (c == '.' || c == ',')
        {
            if (point)
                return std::nullopt;
            point = true;
        }
        else if (c >= '0' && c <= '9')
        {
            if (++digits > kMostDigits)
                return std::nullopt;
            whole = whole * 10 + (c - '0');
            afterPoint += point ? 1 : 0;
        }
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<double> (whole) / std::pow (10.0, afterPoint);
}

ChannelEditResult parseChannelEdit (const library::ChannelPlacement& start, const ChannelEditTexts& opened,
                                    const ChannelEditTexts& now, bool grille, bool inches)
{
    ChannelEditResult out;
    out.placement = start;
    const auto changed = [] (const std::string& before, const std::string& after) { return differsTrimmed (before, after); };

    if (grille && changed (opened.radius, now.radius))
    {
        const auto value = parseFieldNumber (now.radius);
        if (! value || *value > kLongestRadiusMm)
            return { ChannelEditResult::radius, start };
        out.placement.radiusMm = std::round (*value * 100.0) / 100.0;
    }
    if (grille && changed (opened.aim, now.aim))
    {
        if (trimBlanks (now.aim).empty())
            out.placement.aimDeg = 0.0;
        else
        {
            const auto value = parseFieldNumber (now.aim);
            if (! value || *value > kMostAimDeg)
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
            const auto value = parseFieldNumber (now.distance);
            if (! value)
                return { ChannelEditResult::distance, start };
            out.placement.distanceMm = *value * (inches ? kMmPerInch : kMmPerCm);
            out.placement.distanceUnit = inches ? "in" : "cm";
        }
    }
    return out;
}
}
