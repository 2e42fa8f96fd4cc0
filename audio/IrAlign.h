#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The onset rule of imported IRs: where the direct sound starts, and how an IR is moved onto
// another IR's onset. Message thread (any thread but the audio thread); alignOnset allocates.
namespace vesk::irimport
{
// From the first index of the largest magnitude, back while the sample before holds at least 1%
// of it, then 8 samples earlier (not below 0). An empty or all-zero IR has onset 0.
std::int64_t irOnset (std::span<const double> ir);
std::int64_t irOnset (std::span<const float> ir);

// Cuts the IR to llround(rate x seconds) samples, then, for a target of 0 or more, shifts it so
// that its onset lands on the target: later with zeros in front (never beyond the cut length),
// earlier with its first samples dropped and zeros at the end (the length kept).
std::vector<double> alignOnset (std::vector<double> ir, std::int64_t target, double rate, double seconds);
}
