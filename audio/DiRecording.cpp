/*
 * Stateless checks and trimming for a finished recording: a length test, a search for the riff's
 * bounds, and a finiteness test over the bounds found.
 */
#include "audio/DiRecording.h"

#include <algorithm>
#include <cmath>

namespace vesk::direcording
{
bool tooShort (std::size_t count, double rate)
{
    // At 11025 Hz the bound is 2756.25 cut to 2756, so exactly 2756 samples pass.
    return static_cast<double> (count) < std::trunc (0.25 * rate);
}

bool finite (const std::vector<float>& samples, Kept kept)
{
    // Both ends are clamped to the samples, and an empty range counts as finite.
    const auto end = std::min (kept.end, samples.size());
    return std::all_of (samples.begin() + static_cast<std::ptrdiff_t> (std::min (kept.begin, end)),
                        samples.begin() + static_cast<std::ptrdiff_t> (end), [] (float s) { return std::isfinite (s); });
}

Kept trim (const std::vector<float>& samples, double rate)
{
    const std::size_t n = samples.size();
    if (n == 0)
        return {};

    std::size_t peakAt = 0;
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs (samples[i]) > peak)
        {
            peak = std::abs (samples[i]);
            peakAt = i;
        }

    std::size_t onsetStart = 0;
    if (peak > 0.0f)
    {
        std::size_t onset = peakAt;
        while (onset > 0 && std::abs (samples[onset - 1]) >= 0.01f * peak)
            --onset;
        // The index is unsigned, so the subtraction must not pass below 0.
        onsetStart = onset < 8 ? 0 : onset - 8;
    }

    // In silence this is 0, which the last sample meets, so the end stays at n.
    const float loud = 0.02f * peak;
    std::size_t last = 0;
    for (std::size_t i = n - 1; i >= 1; --i)
        if (std::abs (samples[i]) >= loud)
        {
            last = i;
            break;
        }

    const auto before = static_cast<std::size_t> (std::trunc (0.05 * rate));
    const auto after = static_cast<std::size_t> (0.25 * rate);
    return { onsetStart > before ? onsetStart - before : 0, std::min (last + after, n) };
}
}
