/*
 * Writes radii as short texts; mmText and withRadius both build on radiusToken, so they share its
 * rounding.
 */
#include "export/RadiusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk
{
std::string radiusToken (double mm)
{
    if (std::isnan (mm) || mm < 0)
        return {};
    char buffer[512]; // "%.2f" of the largest double needs 312 characters
    std::snprintf (buffer, sizeof buffer, "%.2f", mm);
    std::string text = buffer;
    // Zeros go only after a decimal point: "12.50" becomes "12.5" and "35.00" becomes "35".
    if (text.find ('.') != std::string::npos)
    {
        while (text.ends_with ('0'))
            text.pop_back();
        if (text.ends_with ('.'))
            text.pop_back();
    }
    return "r" + text;
}

std::string mmText (double mm)
{
    // std::max returns its first argument for NaN, so NaN gives an empty token and ends as "0".
    const auto token = radiusToken (std::max (mm, 0.0));
    return token.empty() ? "0" : token.substr (1);
}

std::string withRadius (const std::string& text, double radiusMm)
{
    const auto token = radiusToken (radiusMm);
    if (text.empty())
        return token;
    if (token.empty())
        return text;
    return text + " " + token;
}
}
