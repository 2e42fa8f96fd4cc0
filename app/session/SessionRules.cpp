/*
 * Turns plain numbers into the words and row choices of the Session page, keeping no state between
 * calls; deletedInfo builds its line from takesText and megabytesText.
 */
#include "app/session/SessionRules.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace vesk::sessions
{
namespace
{
using korvell::appkit::i18n::fill;

constexpr std::int64_t kBytesPerMegabyte = 1'000'000;
constexpr std::int64_t kWholeFrom = 10'000'000; // from ten megabytes on a tenth no longer matters
}

std::string megabytesText (std::int64_t bytes)
{
    bytes = std::max<std::int64_t> (bytes, 0);
    std::string number;
    if (bytes < kWholeFrom)
    {
        // Adding half a tenth rounds halves up: 1,949,999 gives 19 tenths, 1.9, and 1,950,000
        // gives 20, 2.0.
        const auto tenths = (bytes + kBytesPerMegabyte / 20) / (kBytesPerMegabyte / 10);
        number = std::to_string (tenths / 10) + "." + std::to_string (tenths % 10);
    }
    else
        number = std::to_string ((bytes + kBytesPerMegabyte / 2) / kBytesPerMegabyte);
    return fill (tr ("{size} MB"), { { "size", juce::String (number) } }).toStdString();
}

std::string takesText (std::int64_t takes)
{
    const auto words = takes == 1 ? tr ("{n} take") : tr ("{n} takes");
    return fill (words, { { "n", juce::String (takes) } }).toStdString();
}

std::string deletedInfo (std::int64_t deletedAtMs, std::int64_t takes, std::int64_t bytes)
{
    const auto date = juce::Time (deletedAtMs).formatted ("%Y-%m-%d");
    const auto gap = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const auto text = fill (tr ("deleted {date}"), { { "date", date } }) + gap + juce::String::fromUTF8 (takesText (takes).c_str())
                      + gap + juce::String::fromUTF8 (megabytesText (bytes).c_str());
    return text.toStdString();
}

std::optional<int> rowAfterDelete (int count, int selected)
{
    if (count <= 0)
        return std::nullopt;
    // Tested before the lone-row case, so a lone row that is not the selected one is still
    // offered.
    if (selected < 0 || selected >= count)
        return 0;
    if (count == 1)
        return std::nullopt;
    // The index counts the rows before the deletion: of 3 rows, 0 gives 1 and 2 gives 0.
    return (selected + 1) % count;
}

std::optional<int> lastSweepSeconds (const std::vector<std::optional<double>>& sweepSeconds)
{
    constexpr std::array<int, 4> kOffered { 5, 10, 15, 20 };
    // Runs from the newest take back, passing over takes with no length or another one: 10, 7,
    // none gives 10.
    for (auto it = sweepSeconds.rbegin(); it != sweepSeconds.rend(); ++it)
        if (*it)
            for (const int seconds : kOffered)
                if (std::abs (**it - seconds) <= 1.0e-6)
                    return seconds;
    return std::nullopt;
}
}
