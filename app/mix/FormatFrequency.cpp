/*
 * Turns a frequency into translated text, choosing the unit and the decimals from the value
 * rounded to whole hertz.
 */
#include "app/mix/FormatFrequency.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <cmath>
#include <cstdint>

std::string formatFrequency (double hz)
{
    // Rounded to whole hertz first, so 999.5 Hz already reads as 1 kHz.
    const auto whole = hz > 0.0 && std::isfinite (hz) ? static_cast<std::int64_t> (std::llround (hz)) : 0;
    if (whole <= 999)
        return korvell::appkit::i18n::fill (vesk::tr ("{number} Hz"), { { "number", juce::String (whole) } })
            .toStdString();

    const bool twoDigits = whole <= 9999;
    // 2504 Hz becomes 250 hundredths, shown as 2.5 kHz, and 12345 Hz becomes 123 tenths, shown as
    // 12.3 kHz.
    const auto scaled = static_cast<std::int64_t> (std::llround (hz / (twoDigits ? 10.0 : 100.0)));
    const std::int64_t divisor = twoDigits ? 100 : 10;
    // Padding keeps the zero in 2050 Hz: remainder 5 becomes "05", giving 2.05 rather than 2.5.
    auto fraction = juce::String (scaled % divisor).paddedLeft ('0', twoDigits ? 2 : 1);
    while (fraction.endsWithChar ('0'))
        fraction = fraction.dropLastCharacters (1);
    auto number = juce::String (scaled / divisor);
    if (fraction.isNotEmpty())
        number << "." << fraction;
    return korvell::appkit::i18n::fill (vesk::tr ("{number} kHz"), { { "number", number } }).toStdString();
}
