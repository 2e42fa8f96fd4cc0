#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace korvell::convolution
{
// Full linear convolution by one power-of-two FFT: countA + countB - 1 values, empty when either
// input is empty (or when the work cannot be allocated). Any thread but the audio thread; allocates.
std::vector<double> convolve (const double* a, std::size_t countA, const double* b, std::size_t countB);
std::vector<double> convolve (const std::vector<double>& a, const std::vector<double>& b);

namespace detail
{
// One operand of convolve transformed for one length of the other, so that an analysis that
// convolves several equally long inputs with the same filter transforms the filter once, and
// transforms each input while the filter's transform is still being made. Held as the real
// transform's packed half spectrum (realFft): one double per point, half of what complex bins
// take.
struct KernelSpectrum
{
    // The other operand's length, and this one's.
    std::size_t countA = 0;
    std::size_t countB = 0;
    std::vector<double> bins;
};

// How many doubles transformKernel's bins hold for these two lengths; 0 when either is 0.
// Any thread: wait-free.
std::size_t transformSize (std::size_t countA, std::size_t countB) noexcept;

// b's transform for a first operand of countA values, made in work's memory (its capacity
// kept, so a list reserved for it allocates nothing more). Empty bins when either count is 0 or
// the work cannot be allocated. Any thread but the audio thread; allocates.
KernelSpectrum transformKernel (const double* b, std::size_t countB, std::size_t countA, std::vector<double> work = {});

// convolve (a, countA, b, countB) from a's transform, transformKernel (a, countA, countB), and
// b's, transformKernel (b, countB, countA); empty when the two were not made for each other.
// The same to rounding (real transforms where convolve takes complex ones), made in a's bins, so
// a convolution holds nothing beside the two spectra. Any thread but the audio thread; allocates
// nothing.
std::vector<double> convolveWith (KernelSpectrum a, const KernelSpectrum& kernel);
}
}
