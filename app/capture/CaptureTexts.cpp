/*
 * Builds the short texts the pages show: trimmed and shortened names, rates, level readouts and
 * button captions. The functions keep no state and work only on their arguments. fillText is the
 * common base for sentences with values in them, and captureButtonText uses it with shortModelName
 * and isBlank to describe each running scan.
 */
#include "app/capture/CaptureTexts.h"

#include "app/capture/CaptureAdvice.h"
#include "export/MicPlacement.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// Shared by isBlank and trimBlanks, so a text is blank exactly when trimming leaves nothing of it.
constexpr std::string_view kBlanks = " \t\n\r";
}

bool isBlank (std::string_view text)
{
    return text.find_first_not_of (kBlanks) == std::string_view::npos;
}

std::string trimBlanks (std::string_view text)
{
    const auto first = text.find_first_not_of (kBlanks);
    if (first == std::string_view::npos)
        return {};
    // At least one character is not a blank here, so the search from the end always finds one.
    return std::string (text.substr (first, text.find_last_not_of (kBlanks) - first + 1));
}

bool differsTrimmed (std::string_view a, std::string_view b)
{
    return trimBlanks (a) != trimBlanks (b);
}

std::string distanceWithUnit (bool inches, double millimetres)
{
    return vesk::distanceText (inches, millimetres) + (inches ? " in" : " cm");
}

std::string khzText (double rateHz)
{
    // Rounded once to tenths of a kHz and then split in whole numbers: 22050 / 100 = 220.5 becomes
    // 221, so 22 and 1. A rate that is not finite gives "0".
    const auto tenths = std::isfinite (rateHz) ? std::llround (rateHz / 100.0) : 0LL;
    auto text = std::to_string (tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string (std::llabs (tenths % 10));
    return text;
}

std::string shortModelName (const std::string& model)
{
    const auto first = model.find_first_not_of (' ');
    if (first == std::string::npos)
        return {};
    const auto name = model.substr (first, model.find_last_not_of (' ') - first + 1);
    // This maker's name has two words, so the cut at the first space below would leave "Tubes" in
    // front of the model.
    constexpr std::string_view groove = "Groove Tubes ";
    if (name.size() > groove.size() && name.starts_with (groove))
        return name.substr (groove.size());
    const auto space = name.find (' ');
    // A name of one word has no maker to drop and is returned whole.
    return space == std::string::npos ? name : name.substr (space + 1);
}

// Copies the template in one pass and never looks at inserted text again, so a value with braces
// in it does no harm to the rest. When a key is listed twice, the first value counts.
std::string fillText (std::string_view templateText, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out;
    std::size_t at = 0;
    while (at < templateText.size())
    {
        const auto open = templateText.find ('{', at);
        if (open == std::string_view::npos)
            break;
        const auto close = templateText.find ('}', open + 1);
        // A brace that is never closed ends the search, and the rest is copied as it stands.
        if (close == std::string_view::npos)
            break;
        const auto key = templateText.substr (open + 1, close - open - 1);
        const auto found = std::find_if (values.begin(), values.end(), [key] (const auto& pair) { return pair.first == key; });
        if (found == values.end())
        {
            // Not a known key: its brace stays and the search goes on after it.
            out.append (templateText.substr (at, open + 1 - at));
            // Only the brace is passed over, not the whole key, so a known key inside is still
            // found: "{a{radius}" with 25 for radius gives "{a25".
            at = open + 1;
            continue;
        }
        out.append (templateText.substr (at, open - at));
        out.append (found->second);
        at = close + 1;
    }
    out.append (templateText.substr (std::min (at, templateText.size())));
    return out;
}

namespace vesk
{
std::string placeName (int place)
{
    if (place >= 0 && place <= 3)
        return std::string ("Mic ") + static_cast<char> ('A' + place);
    return place == 4 ? "Room mic" : "Rear mic";
}

namespace capture
{
LevelReadout levelReadout (bool hasInput, float heldPeakDb)
{
    constexpr float kFloorDb = -60.0f, kQuietDb = -26.0f, kHotDb = -12.0f;
    // Written as a negated comparison so that a peak that is not a number also shows the dash.
    if (! hasInput || ! (heldPeakDb > kFloorDb))
        return { "\xe2\x80\x94", false };
    const auto whole = static_cast<long long> (std::nearbyint (heldPeakDb)); // the default rounding: halves to even
    // Green is judged by the unrounded peak: -26.4 reads "-26 dB" but is not green.
    return { std::to_string (whole) + " dB", heldPeakDb >= kQuietDb && heldPeakDb <= kHotDb };
}

int levelClass (float heldPeakDb)
{
    // The limits repeat kQuietDb and kHotDb of levelReadout; change them together, or a card's
    // green and its level class disagree.
    return heldPeakDb < -26.0f ? kTooQuiet : heldPeakDb > -12.0f ? kTooHot : kGreen;
}

NoiseCaption noiseCaption (bool playing)
{
    constexpr std::uint32_t kViolet = 0xff9778ff, kDeepViolet = 0xff6f58c9;
    if (playing)
        return { "\xe2\x96\xa0  ", "Stop the noise", kDeepViolet };
    return { "\xe2\x96\xb6  ", "Play noise", kViolet };
}

std::string captureButtonText (const std::array<MicSlot, 6>& places, const std::string& base,
                               std::string_view pieceTemplate, const std::string& fallbackModel, double speakerInches)
{
    const double cone = coneRadiusMm (speakerInches);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& place = places[i];
        const auto& scan = place.scan;
        // The negated test also turns away a step that is not a number, so the divisions below are
        // by 1 or more.
        if (! place.on || ! scan.on || ! (scan.stepMm >= 1))
            continue;
        // An end that is negative or not finite means as far as the cone's edge, and a larger one
        // is cut to it.
        const double end = std::isfinite (scan.endMm) && scan.endMm >= 0 ? std::min (scan.endMm, cone) : cone;
        const double start = scan.startMm < 0 ? 0.0 : std::min (scan.startMm, cone);
        // Counts both ends: 0 to 50 mm in steps of 10 is 5 steps and 6 positions, and a radius of
        // 20 is number 3. The 1e-9 keeps rounding errors from losing the last position when the
        // span is a whole number of steps.
        const auto total = static_cast<long long> (std::floor ((std::abs (end - start) + 1e-9) / scan.stepMm)) + 1;
        const double steps = std::round (std::abs (place.radiusMm - scan.startMm) / scan.stepMm);
        // A radius far outside the scan counts as its first position rather than overflowing.
        long long index = steps < static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<long long> (steps) + 1 : 1;
        if (index < 1)
            index = 1;
        // A radius beyond the end counts as the last position, so the caption never reads 7 of 6.
        index = std::min (index, total);
        pieces.push_back (fillText (pieceTemplate, { { "model", isBlank (place.model) ? fallbackModel : shortModelName (place.model) },
                                                     { "radius", mmText (place.radiusMm) },
                                                     { "index", std::to_string (index) },
                                                     { "total", std::to_string (total) } }));
    }
    if (pieces.empty())
        return base;
    std::string text = base + " \xc2\xb7 ";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : ", ") + pieces[i];
    return text;
}

std::string deviceLineName (const std::string& name)
{
    constexpr int kLongest = 26, kKept = 25;
    // Measured and cut in characters, not bytes, so a letter of several UTF-8 bytes is never
    // split.
    const auto text = juce::String::fromUTF8 (name.c_str());
    if (text.length() <= kLongest)
        return name;
    return (text.substring (0, kKept).trimEnd() + "...").toStdString();
}
}
}
