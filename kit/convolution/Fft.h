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

// The transform's own cosine and sine, so its twiddles are the same on every platform and
// compiler. NaN for NaN and for |x| >= 2^24. Any thread: wait-free.
double cosine (double x) noexcept;
double sine (double x) noexcept;
}
