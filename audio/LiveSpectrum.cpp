/*
 * Windows a block of samples, has its frequency response computed and eases a displayed curve
 * towards the result. measure applies the window itself, so it takes the raw block. The only state
 * that lasts from one step to the next is the caller's shown vector.
 */
#include "audio/LiveSpectrum.h"

#include "kit/blend/Curves.h"

#include <cmath>

namespace vesk::livespectrum
{
namespace
{
const Block& hann()
{
    // Built once, on the first call; later blocks cost only the multiplications.
    static const Block window = []
    {
        Block w {};
        constexpr float kTwoPi = 6.28318530717958647692f;
        for (std::size_t i = 0; i < kBlockSize; ++i)
            w[i] = 0.5f - 0.5f * std::cos (kTwoPi * static_cast<float> (i) / static_cast<float> (kBlockSize - 1));
        return w;
    }();
    return window;
}
}

Block windowed (const Block& block)
{
    const auto& w = hann();
    Block out {};
    for (std::size_t i = 0; i < kBlockSize; ++i)
        out[i] = block[i] * w[i];
    return out;
}

std::vector<double> measure (const Block& block, double rate)
{
    korvell::blend::CurveOptions options;
    options.fLowHz = 20.0;
    options.fHighHz = 20000.0;
    options.points = kPoints;
    options.smoothing = 12.0;
    options.minFftSize = 8192;
    options.normalise = true;
    const auto w = windowed (block);
    return korvell::blend::logResponse (w.data(), w.size(), rate, options);
}

bool step (std::vector<double>& shown, const std::vector<double>& measured)
{
    if (measured.empty())
    {
        if (shown.empty())
            return false;
        shown.clear();
        return true;
    }
    if (shown.size() != measured.size())
        shown.assign (measured.size(), kStartDb);
    // A new curve measured at a steady -20 dB goes from -120 to -80, then to -56, closing 40% of
    // the remaining gap each time.
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] += kSmoothing * (measured[i] - shown[i]);
    return true;
}
}
