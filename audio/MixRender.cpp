/*
 * Turns a set of channel impulse responses and their strip settings into what is played, drawn and
 * aligned. liveMixIr takes the mix from currentMix and resamples it; BypassMatch works out a
 * loudness gain for such an IR from energies, without convolving. mixResponse and planAutoAlign go
 * back to the channel IRs, one for curves, the other for offsets that autoAlignReport puts into
 * words. State between calls lies in the clip data of a BypassMatch, so setClip comes before gain,
 * and in the curve reference that the caller of mixResponse holds.
 */
#include "audio/MixRender.h"

#include "kit/blend/Mixer.h"
#include "kit/convolution/Fft.h"
#include "kit/convolution/Resample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace vesk::mixrender
{
namespace
{
// Summed in double, as a float total would round away the small late samples of a long IR. An
// empty list gives 0.
double energyOf (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const auto s : samples)
        sum += static_cast<double> (s) * static_cast<double> (s);
    return sum;
}

// Rates this close count as one, so a device clock a fraction of a hertz off never resamples.
bool sameRate (double a, double b) { return std::abs (a - b) < 1.0; }

// The curves start this far below the top of the view after a rebuild, so a raised gain has room.
constexpr double kCurveHeadroomDb = 6.0;

// Clips shorter than this give no usable loudness.
constexpr std::size_t kMinClipSamples = 256;
// The loudness match listens to the clip's first two seconds at most.
constexpr double kMatchSeconds = 2.0;

// The plus sign is added by hand while the minus comes with the number: 0.354 gives "+0.35" and
// -1.2 gives "-1.20".
std::string shiftText (double ms)
{
    // Negative zero compares equal to 0.0, so the assignment drops its sign.
    if (ms == 0.0)
        ms = 0.0; // no "-0.00"
    char text[32];
    std::snprintf (text, sizeof text, "%s%.2f", ms >= 0.0 ? "+" : "", ms);
    return text;
}
}

std::vector<float> currentMix (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                               const std::optional<korvell::blend::MasterParams>& master, double takeRate, bool applyMaster)
{
    // IRs and strips are paired by index, so unequal lengths give no mix. liveMixIr tests the
    // lengths itself because it falls back to the first channel instead.
    if (irs.empty() || irs.size() != strips.size())
        return {};
    return korvell::blend::renderMix (irs, strips, master.value_or (kFlatMaster), takeRate,
                                      applyMaster ? korvell::blend::ApplyMaster::yes : korvell::blend::ApplyMaster::no);
}

std::vector<float> liveMixIr (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                              const std::optional<korvell::blend::MasterParams>& master, double takeRate, double deviceRate)
{
    if (irs.empty())
        return {};
    auto ir = irs.size() != strips.size() ? irs.front() : currentMix (irs, strips, master, takeRate, true);
    if (deviceRate <= 0.0 || sameRate (takeRate, deviceRate))
        return ir;
    return korvell::convolution::resampleFloat (ir, takeRate, deviceRate);
}

// The BypassMatch lives for this one call, so the clip's autocorrelation is worked out anew each
// time; keep a BypassMatch when one clip meets many IRs.
float bypassMatchGain (const std::vector<float>& ir, const std::vector<float>& clipAtDeviceRate, double deviceRate)
{
    BypassMatch match;
    match.setClip (clipAtDeviceRate, deviceRate);
    return match.gain (ir);
}

namespace
{
// The linear autocorrelation of values at lags 0 .. lags - 1.
std::vector<double> autocorrelation (const double* values, std::size_t count, std::size_t lags)
{
    // The transform is circular, so at least lags zeros follow the values: count 3 and lags 3 give
    // size 8, and no product wraps round into a lag that is returned.
    std::size_t size = 1;
    while (size < count + lags)
        size <<= 1;
    std::vector<std::complex<double>> spectrum (size);
    for (std::size_t i = 0; i < count; ++i)
        spectrum[i] = values[i];
    korvell::convolution::detail::fft (spectrum, -1);
    for (auto& bin : spectrum)
        bin = std::norm (bin);
    korvell::convolution::detail::fft (spectrum, +1);
    std::vector<double> out (std::min (lags, size));
    // Going forward and back multiplies by size, which is divided out here. For real input the
    // imaginary part is only rounding residue.
    for (std::size_t d = 0; d < out.size(); ++d)
        out[d] = spectrum[d].real() / static_cast<double> (size);
    return out;
}
}

void BypassMatch::setClip (const std::vector<float>& clipAtDeviceRate, double deviceRate)
{
    // At 48000 Hz the limit is 96000 samples. A rate of 0 or less leaves the head empty, and gain
    // then uses the IR's own energy.
    const auto limit = deviceRate > 0.0 ? static_cast<std::size_t> (deviceRate * kMatchSeconds) : std::size_t { 0 };
    const auto m = std::min (clipAtDeviceRate.size(), limit);
    head.assign (clipAtDeviceRate.begin(), clipAtDeviceRate.begin() + static_cast<std::ptrdiff_t> (m));
    headEnergy = 0.0;
    for (const double v : head)
        headEnergy += v * v;
    // The lags describe the previous head; kept, they would mix the old clip's spectrum with the
    // new clip's energy.
    clipLags.clear();
}

float BypassMatch::gain (const std::vector<float>& ir)
{
    const double e = energyOf (ir);
    // The fallback gain: an IR of the single value 0.5 has energy 0.25 and gets 2.
    double gain = e > 0.0 ? 1.0 / std::sqrt (e) : 1.0;
    if (head.size() <= kMinClipSamples || ir.empty() || ! (e > 0.0) || ! (headEnergy > 0.0))
        return static_cast<float> (gain);

    const auto n = ir.size();
    // Lags made for a longer IR serve a shorter one as they are, since the sum below reads just
    // the first n.
    if (clipLags.size() < n)
        clipLags = autocorrelation (head.data(), head.size(), n);
    const std::vector<double> wide (ir.begin(), ir.end());
    const auto irLags = autocorrelation (wide.data(), wide.size(), n);
    // Autocorrelation is symmetric, so lag 0 counts once and each other lag twice. An IR of 0.6
    // and 0.8 has lags 1 and 0.48; with clip lags 100 and 50, wet is 100 + 2 x 0.48 x 50 = 148 and
    // the gain sqrt (100 / 148), about 0.82.
    double wet = irLags[0] * clipLags[0];
    for (std::size_t d = 1; d < n; ++d)
        wet += 2.0 * irLags[d] * clipLags[d];
    // Rounding can leave wet at or below 0 when the IR removes nearly all of the clip; the
    // fallback gain then stands.
    if (wet > 0.0)
        gain = std::sqrt (headEnergy / wet);
    return static_cast<float> (gain);
}

int pickedClip (int selectedId, int count)
{
    if (count <= 0)
        return -1;
    // Ids count from 1 and indices from 0: among 3 clips, id 0 gives 0, id 2 gives 1 and id 9
    // gives 2. clamp needs count to be at least 1, hence the test before it.
    return std::clamp (selectedId, 1, count) - 1;
}

std::vector<float> clipAtDeviceRate (const std::vector<float>& samples, double clipRate, double deviceRate)
{
    if (samples.empty())
        return {};
    if (sameRate (deviceRate, clipRate) || clipRate <= 0.0 || deviceRate <= 0.0)
        return samples;

    // The length is cut to a whole number: 1000 samples from 48000 to 44100 Hz give 918.
    const auto length = std::max<std::int64_t> (1, static_cast<std::int64_t> (static_cast<double> (samples.size()) * deviceRate / clipRate));
    std::vector<float> out (static_cast<std::size_t> (length));
    // The interpolator reads a few samples past the last one it uses: silence stands there.
    const double speed = clipRate / deviceRate;
    // In that example the interpolator steps through about 1000 input samples, and the padded copy
    // holds 2008.
    std::vector<float> padded (samples);
    padded.resize (static_cast<std::size_t> (std::ceil (static_cast<double> (length) * speed)) + samples.size() + 8, 0.0f);
    // JUCE 7.0.5 keeps its traits private: Interpolators::Lagrange is the same five-point interpolator.
    juce::Interpolators::Lagrange lagrange;
    lagrange.reset();
    lagrange.process (speed, padded.data(), out.data(), static_cast<int> (out.size()));
    return out;
}

std::optional<MixResponse> mixResponse (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                                        const korvell::blend::MasterParams& master, double rate,
                                        const korvell::blend::CurveOptions& options, int selected, double& reference)
{
    auto curves = korvell::blend::mixCurves (irs, strips, master, rate, options);
    if (curves.mix.empty())
        return std::nullopt;

    // With a mix peak of -3 dB the reference becomes 3 and the peak shows at -6. A later mix
    // peaking at 1 dB then shows at -2, so changes of level stay visible.
    if (std::isnan (reference))
        reference = *std::max_element (curves.mix.begin(), curves.mix.end()) + kCurveHeadroomDb;
    // The reference is captured by value, so this must stay after the NaN case has set it.
    const auto shifted = [reference] (std::vector<double> points)
    {
        for (auto& p : points)
            p -= reference;
        return points;
    };

    MixResponse response;
    const auto count = static_cast<int> (curves.strips.size());
    for (int i = 0; i < count; ++i)
        if (curves.audible[static_cast<std::size_t> (i)] && i != selected)
            response.curves.push_back ({ shifted (curves.strips[static_cast<std::size_t> (i)]), i, 0.5f, 1.0f, false });
    // A selected channel that is not audible still thins the mix's curve, though its own is not
    // drawn.
    const bool channelSelected = selected >= 0 && selected < count;
    response.curves.push_back ({ shifted (curves.mix), -1, channelSelected ? 0.7f : 1.0f, channelSelected ? 1.7f : 2.6f, true });
    if (channelSelected && curves.audible[static_cast<std::size_t> (selected)])
        response.curves.push_back ({ shifted (curves.strips[static_cast<std::size_t> (selected)]), selected, 1.0f, 2.6f, false });
    response.bands = std::move (curves.interference);
    return response;
}

AlignPlan planAutoAlign (const std::vector<std::vector<float>>& irs, int selectedChannel, double rate)
{
    AlignPlan plan;
    if (irs.size() < 2)
        return plan;
    if (selectedChannel >= 0 && selectedChannel < static_cast<int> (irs.size()))
    {
        plan.reference = selectedChannel;
        plan.selected = true;
    }
    else
    {
        // Starts below 0 so that channels of zero energy still yield a reference, the first of
        // them.
        double loudest = -1.0;
        for (std::size_t i = 0; i < irs.size(); ++i)
            if (const auto e = energyOf (irs[i]); e > loudest)
            {
                loudest = e;
                plan.reference = static_cast<int> (i);
            }
    }

    // The reference's own entry stays empty, and autoAlignReport leaves out empty entries.
    plan.results.resize (irs.size());
    const auto& reference = irs[static_cast<std::size_t> (plan.reference)];
    for (std::size_t j = 0; j < irs.size(); ++j)
        if (static_cast<int> (j) != plan.reference)
            plan.results[j] = korvell::blend::autoAlign (reference, irs[j], rate, korvell::blend::kShiftMsMax);
    return plan;
}

std::string autoAlignReport (const AlignPlan& plan, const std::vector<std::string>& channelNames)
{
    const auto nameOf = [&] (std::size_t i) { return i < channelNames.size() ? channelNames[i] : std::string {}; };
    if (plan.reference < 0)
        return {};
    std::string report = "Auto-aligned to " + nameOf (static_cast<std::size_t> (plan.reference))
                         + (plan.selected ? " (selected):" : " (loudest):");
    for (std::size_t j = 0; j < plan.results.size(); ++j)
    {
        const auto& result = plan.results[j];
        if (! result)
            continue;
        report += "  " + nameOf (j);
        if (result->score <= 0.0)
            report += " no match";
        else
            report += " " + shiftText (result->offsetMs) + "ms" + (result->inverted ? " inv" : "");
    }
    return report;
}
}
