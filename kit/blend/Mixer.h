#pragma once

#include "kit/blend/BlendParams.h"

#include <cstddef>
#include <vector>

// The mixer kernel: whole IRs in, one mixed IR out. Arithmetic in double, samples stored as float.
namespace korvell::blend
{
enum class ApplyMaster
{
    no,
    yes
};

enum class Pass
{
    low,
    high
};

// The mix of irCount IRs with their strips (matched by position): solo and mute, each heard strip's
// phase, filters, shift and gain, the sum at the first IR's length, then (ApplyMaster::yes) the
// master's gain and filters. Empty when irCount is 0 or differs from stripCount. Message thread
// (any thread but the audio thread); allocates.
std::vector<float> renderMix (const std::vector<float>* irs, std::size_t irCount, const StripParams* strips,
                              std::size_t stripCount, const MasterParams& master, double rate,
                              ApplyMaster applyMaster);
std::vector<float> renderMix (const std::vector<std::vector<float>>& irs, const std::vector<StripParams>& strips,
                              const MasterParams& master, double rate, ApplyMaster applyMaster);

// Whether the solo and mute rule lets a strip into the mix: with any strip soloed only the soloed
// ones are heard (muted or not), otherwise every strip that is not muted. Any thread: wait-free.
bool isHeard (const StripParams& strip, bool anySolo) noexcept;
bool anySoloed (const StripParams* strips, std::size_t count) noexcept;

// A filter counts only when on, with a slope, and inside the range's ends (a high-pass above
// 20.5 Hz, a low-pass below 19999.5 Hz), so the ends of the ranges leave an IR untouched.
// Any thread: wait-free.
bool highPassActive (const FilterParams& hpf) noexcept;
bool lowPassActive (const FilterParams& lpf) noexcept;

// The active ones of a high-pass and a low-pass, high-pass first. Any thread: wait-free, no
// allocation.
void applyFilters (std::vector<float>& samples, const FilterParams& hpf, const FilterParams& lpf, double rate) noexcept;

// One IR through its strip's phase, filters and shift (not its gain). Message thread; allocates.
std::vector<float> applyStrip (const std::vector<float>& ir, const StripParams& strip, double rate);

// A constant phase shift of every frequency by the Hilbert transform (circular over the
// power-of-two length); below 0.5 degree nothing happens. Message thread; allocates one transform.
void rotatePhase (std::vector<float>& samples, double degrees);

// The samples moved later by shiftSamples (fractional, linear interpolation, zeros outside), same
// length. Any thread but the audio thread; allocates the result only.
std::vector<float> shiftFractional (const std::vector<float>& samples, double shiftSamples);

// In place: 6 dB per octave is a one-pole RC filter; an even multiple N of 6 dB gives N/2 Butterworth
// biquads; anything else, a cut-off at or above Nyquist or at or below 0 leaves the samples as they
// are. Any thread: wait-free, no allocation.
void filter (std::vector<float>& samples, Pass pass, int slopeDb, double rate, double hz) noexcept;

namespace detail
{
// The sum of the heard strips' processed IRs (processed[j] = applyStrip of IR j; entries of strips
// that are not heard are not read), each at its gain, cut to or padded to length. Message thread;
// allocates the result.
std::vector<float> sumHeard (const std::vector<float>* processed, const StripParams* strips, std::size_t count,
                             std::size_t length);

// The master's gain (skipped at 0 dB, so the samples stay bit-identical) and filters, in place.
// Any thread: wait-free, no allocation.
void applyMaster (std::vector<float>& mix, const MasterParams& master, double rate) noexcept;
}

// Full linear convolution of two float lists, computed in double. Message thread; allocates.
std::vector<float> convolveFloat (const std::vector<float>& a, const std::vector<float>& b);
}
