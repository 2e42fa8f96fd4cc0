/*
 * Builds the strings that go into SVG attributes and text content: two number formats, a colour
 * and escaped text. The functions keep no state and do not call each other. Both number formats
 * clamp first and then work on scaled whole numbers, so sign and decimals are decided after
 * rounding.
 */
#include "report/SvgText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vesk::placement
{
std::string number (double value)
{
    if (! std::isfinite (value))
        value = 0;
    // Bounds the value so that ten times its whole part fits a 64-bit integer.
    value = std::clamp (value, -1e11, 1e11);
    const double magnitude = std::fabs (value);
    const double whole = std::floor (magnitude);
    // The fraction is rounded at seven decimals first so that 0.05 written as 0.04999... still
    // rounds up.
    const auto tenths = (static_cast<std::int64_t> (std::llround ((magnitude - whole) * 10.0 * 1'000'000.0)) + 500'000) / 1'000'000;
    // Adding instead of appending lets a rounded-up fraction carry: 2.96 gives 2 * 10 + 10 = 30
    // tenths, written as "3".
    const std::int64_t t = static_cast<std::int64_t> (whole) * 10 + tenths;
    std::string out = value < 0 && t != 0 ? "-" : "";
    out += std::to_string (t / 10);
    if (t % 10 != 0)
    {
        out += '.';
        out += static_cast<char> ('0' + t % 10);
    }
    return out;
}

std::string preciseNumber (double value)
{
    if (! std::isfinite (value))
        value = 0;
    value = std::clamp (value, -1e9, 1e9);
    const auto thousandths = static_cast<std::int64_t> (std::llround (std::fabs (value) * 1000.0));
    std::string out = value < 0 && thousandths != 0 ? "-" : "";
    out += std::to_string (thousandths / 1000);
    if (auto fraction = thousandths % 1000; fraction != 0)
    {
        std::string digits = std::to_string (fraction);
        // Restores the leading zeros that to_string drops: 0.05 is 50 thousandths, so "50" becomes
        // "050" and then "05". The loop below ends because the fraction is not zero.
        digits.insert (0, 3 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        out += '.' + digits;
    }
    return out;
}

std::string parseColour (std::string_view text)
{
    if (text.starts_with ('#'))
        text.remove_prefix (1);
    const auto hex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (text.size() != 6 || ! std::all_of (text.begin(), text.end(), hex))
        return "#9d97b8";
    std::string out = "#";
    for (char c : text)
        out += c >= 'A' && c <= 'F' ? static_cast<char> (c - 'A' + 'a') : c;
    return out;
}

std::string escapeXml (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (char c : text)
    {
        switch (c)
        {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // Without the cast, UTF-8 bytes would be negative where char is signed and would
                // be dropped as control bytes.
                if (static_cast<unsigned char> (c) >= 32 || c == '\t' || c == '\n')
                    out += c;
        }
    }
    return out;
}
}
