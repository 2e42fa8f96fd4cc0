#pragma once

#include "kit/blend/BlendParams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvell::blend
{
// How a smoothed dB response curve is built; the defaults are the program's.
struct CurveOptions
{
    double fLowHz = 20.0;
    // Capped at half the rate.
    double fHighHz = 20000.0;
    // Fewer than 3 gives 2.
    std::int32_t points = 256;
    // Each point averages a band 1/smoothing octave wide (not positive and finite: 12; above 96
    // acts as 96; below 1 gives one-octave bands).
    double smoothing = 12.0;
    std::uint64_t minFftSize = 8192;
    // Shift the curve so its highest point is 0 dB.
    bool normalise = false;
};

// What the Mix page's spectrum view draws for a mix.
struct MixCurves
{
    std::vector<std::vector<double>> strips;
    std::vector<bool> audible;
    std::vector<double> mix;
    // Per point of mix, in dB: above 0 where the heard strips add up louder than their powers,
    // below 0 where they cancel.
    std::vector<double> interference;
};

// The size/2 unscaled magnitudes of the zero-padded (or cut) samples, size rounded up to a power of
// two; empty for a size of 1 or less. Any thread but the audio thread; allocates.
std::vector<double> magnitudeSpectrum (const double* samples, std::size_t count, std::size_t size);
// The same magnitudes, left as the first size/2 values of work, which holds the transform on the
// way and keeps its capacity: a list reserved once serves every call without allocating. Any
// thread but the audio thread; allocates when work has too little room.
void magnitudeSpectrum (const double* samples, std::size_t count, std::size_t size, std::vector<double>& work);

// The smoothed magnitude response in dB on a logarithmic grid (-200 for a silent band); empty for
// fewer than 8 samples, a bad rate or an empty frequency range. Message thread; allocates.
std::vector<double> logResponse (const float* samples, std::size_t count, double rate, const CurveOptions& options);
std::vector<double> logResponse (const std::vector<float>& samples, double rate, const CurveOptions& options);

// Every strip's response, the mix's and the interference curve; empty when the counts differ, an IR
// is empty or the rate is bad. Message thread; allocates.
MixCurves mixCurves (const std::vector<float>* irs, std::size_t irCount, const StripParams* strips,
                     std::size_t stripCount, const MasterParams& master, double rate, const CurveOptions& options);
MixCurves mixCurves (const std::vector<std::vector<float>>& irs, const std::vector<StripParams>& strips,
                     const MasterParams& master, double rate, const CurveOptions& options);
}
