#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// The offline complex transform of the whole program: capture analysis, sweep design, phase
// rotation and response curves. The live convolver keeps its own float transform.
namespace korvell::convolution::detail
{
// In-place unscaled radix-2 transform of count values (count a power of two; below 2 nothing
// happens). sign -1 is the forward transform (kernel e^(-2*pi*i*k*n/N)), +1 the inverse; a forward
// and an inverse transform in a row multiply the data by N. Any thread: wait-free, no allocation.
void fft (std::complex<double>* values, std::size_t count, int sign) noexcept;
void fft (std::vector<std::complex<double>>& values, int sign) noexcept;

// The transform of count real values (count a power of two, at least 2) in the same count
// doubles, through one complex transform of count/2 points: half the work and half the memory of
// a complex transform of them. The forward transform leaves bins 0 to count/2 packed: values[0]
// and values[1] the real bins 0 and count/2, then bin k's real and imaginary part at 2k and
// 2k + 1. The inverse takes such a spectrum back to count real values multiplied by count, as the
// complex transform does. Both agree with the complex transform of the same values to rounding,
// not to the bit. Any thread: wait-free, no allocation.
void realFft (double* values, std::size_t count) noexcept;
void inverseRealFft (double* values, std::size_t count) noexcept;

// The transform's own cosine and sine, so its twiddles are the same on every platform and
// compiler. NaN for NaN and for |x| >= 2^24. Any thread: wait-free.
double cosine (double x) noexcept;
double sine (double x) noexcept;
}
