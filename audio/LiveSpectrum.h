#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The Mix page's live analyser in numbers: one block of what the outputs play becomes a curve of
// 256 points from 20 Hz to 20 kHz (or half the rate), peak at 0 dB, and the curve on screen moves
// part of the way towards each new one. Message thread; no window.
namespace vesk::livespectrum
{
inline constexpr std::size_t kBlockSize = 2048;
inline constexpr int kPoints = 256;
inline constexpr double kSmoothing = 0.4;
// Where every point of a curve that starts again stands before its first step.
inline constexpr double kStartDb = -120.0;

using Block = std::array<float, kBlockSize>;

// The block under a single-precision Hann window, zero at both ends.
Block windowed (const Block& block);

// The windowed block's spectrum at the device rate: 256 points spaced logarithmically from
// 20 Hz, 1/12-octave band means over an FFT of 8192, peak at 0 dB. Empty when the rate is not a
// positive finite number or half of it is not above 20 Hz.
std::vector<double> measure (const Block& block, double rate);

// One step of the curve on screen towards the measured one: a curve of another size starts at
// kStartDb everywhere, then each point moves kSmoothing of the way. An empty measurement empties
// it. False when nothing changed (an empty curve stays empty).
bool step (std::vector<double>& shown, const std::vector<double>& measured);
}
