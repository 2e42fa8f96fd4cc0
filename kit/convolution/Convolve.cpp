#include "kit/convolution/Convolve.h"

#include "kit/convolution/Fft.h"

#include <new>

namespace korvell::convolution
{
namespace detail
{
namespace
{
// Beyond this the power of two of the output length would not fit a size_t.
constexpr std::size_t kLargestLength = std::size_t { 1 } << 62;

std::size_t transformLength (std::size_t countA, std::size_t countB) noexcept
{
    if (countA == 0 || countB == 0 || countA >= kLargestLength || countB >= kLargestLength - countA)
        return 0;
    const std::size_t n = countA + countB - 1;
    std::size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

std::vector<std::complex<double>> transformed (const double* values, std::size_t count, std::size_t size)
{
    std::vector<std::complex<double>> bins (size);
    for (std::size_t i = 0; i < count; ++i)
        bins[i] = { values[i], 0.0 };
    fft (bins, -1);
    return bins;
}
}

KernelSpectrum transformKernel (const double* b, std::size_t countB, std::size_t countA)
{
    const auto size = transformLength (countA, countB);
    if (size == 0 || b == nullptr)
        return {};
    try
    {
        return { countA, countB, transformed (b, countB, size) };
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::vector<double> convolveWith (const double* a, std::size_t countA, const KernelSpectrum& kernel)
{
    if (a == nullptr || countA == 0 || countA != kernel.countA || kernel.bins.empty())
        return {};
    try
    {
        return convolveWith (KernelSpectrum { kernel.countB, countA, transformed (a, countA, kernel.bins.size()) }, kernel);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::vector<double> convolveWith (KernelSpectrum a, const KernelSpectrum& kernel)
{
    if (a.countB == 0 || a.countB != kernel.countA || a.countA != kernel.countB || kernel.bins.empty()
        || a.bins.size() != kernel.bins.size())
        return {};
    try
    {
        auto& bins = a.bins;
        const auto* k = reinterpret_cast<const double*> (kernel.bins.data());
        auto* x = reinterpret_cast<double*> (bins.data());
        for (std::size_t i = 0; i < bins.size(); ++i)
        {
            const double ar = x[2 * i];
            const double ai = x[2 * i + 1];
            const double br = k[2 * i];
            const double bi = k[2 * i + 1];
            x[2 * i] = ar * br - ai * bi;
            x[2 * i + 1] = ar * bi + ai * br;
        }
        fft (bins, +1);

        const double scale = 1.0 / static_cast<double> (bins.size());
        std::vector<double> result (a.countB + kernel.countB - 1);
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = bins[i].real() * scale;
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
}

std::vector<double> convolve (const double* a, std::size_t countA, const double* b, std::size_t countB)
{
    return detail::convolveWith (a, countA, detail::transformKernel (b, countB, countA));
}

std::vector<double> convolve (const std::vector<double>& a, const std::vector<double>& b)
{
    return convolve (a.data(), a.size(), b.data(), b.size());
}
}
