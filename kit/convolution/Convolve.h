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
// The transformed second operand of convolve for one length of the first, so that one analysis
// that convolves several equally long inputs with the same filter transforms the filter once.
// The results are the same bits as convolve's.
struct KernelSpectrum
{
    std::size_t countA = 0;
    std::size_t countB = 0;
    std::vector<std::complex<double>> bins;
};

// Empty bins when either count is 0 or the work cannot be allocated. Any thread but the audio
// thread; allocates.
KernelSpectrum transformKernel (const double* b, std::size_t countB, std::size_t countA);

// convolve (a, countA, b, countB) for the kernel's b; empty when countA differs from the one the
// kernel was made for. Any thread but the audio thread; allocates.
std::vector<double> convolveWith (const double* a, std::size_t countA, const KernelSpectrum& kernel);

// The same from a's own transform, transformKernel (a, countA, countB), so that both operands can
// be transformed at once on two threads; empty when the two were not made for each other. Works
// in a's bins. Any thread but the audio thread; allocates.
std::vector<double> convolveWith (KernelSpectrum a, const KernelSpectrum& kernel);
}
}
