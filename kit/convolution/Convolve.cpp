/*
 * Convolves by multiplying spectra, in two ways. convolve transforms both inputs as complex lists
 * in one call; transformKernel and convolveWith split the work, so that one real, packed spectrum
 * can serve many inputs. Both pad to a power of two that holds the whole output, so its tail does
 * not wrap onto its start. The transforms are unscaled, so both ways divide by the size at the
 * end.
 */
#include "kit/convolution/Convolve.h"

#include "kit/convolution/Fft.h"

#include <algorithm>
#include <new>
#include <utility>

namespace korvell::convolution
{
namespace detail
{
namespace
{
// Beyond this the power of two of the output length would not fit a size_t.
constexpr std::size_t kLargestLength = std::size_t { 1 } << 62;

// 3 and 4 values give 6 outputs and a size of 8. 0 stands for no valid length, and callers turn it
// into an empty result.
std::size_t transformLength (std::size_t countA, std::size_t countB) noexcept
{
    // The sum is tested by subtraction so that it cannot overflow; countA is checked first, so the
    // subtraction cannot wrap.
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
    // Starts as zeros, so the values past count are the padding.
    std::vector<std::complex<double>> bins (size);
    for (std::size_t i = 0; i < count; ++i)
        bins[i] = { values[i], 0.0 };
    fft (bins, -1);
    return bins;
}

// x[i] = x[i] * k[i] for count complex values, each two doubles (real first).
void multiplyBins (double* x, const double* k, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // x is both factor and result, so both its parts are read before either is written.
        const double ar = x[2 * i];
        const double ai = x[2 * i + 1];
        const double br = k[2 * i];
        const double bi = k[2 * i + 1];
        x[2 * i] = ar * br - ai * bi;
        x[2 * i + 1] = ar * bi + ai * br;
    }
}

std::vector<double> convolved (std::vector<std::complex<double>> a, const std::vector<std::complex<double>>& b,
                               std::size_t count)
{
    // The standard lets an array of std::complex<double> be read as pairs of doubles, real part
    // first.
    multiplyBins (reinterpret_cast<double*> (a.data()), reinterpret_cast<const double*> (b.data()), a.size());
    fft (a, +1);

    const double scale = 1.0 / static_cast<double> (a.size());
    std::vector<double> result (count);
    // Both inputs are real, so the imaginary parts hold only rounding error.
    for (std::size_t i = 0; i < count; ++i)
        result[i] = a[i].real() * scale;
    return result;
}
}

std::size_t transformSize (std::size_t countA, std::size_t countB) noexcept
{
    // The real transform packs two real bins into its first pair, so it takes two points at least.
    const auto size = transformLength (countA, countB);
    // One value against one gives length 1, raised to 2 here.
    return size == 0 ? 0 : std::max<std::size_t> (size, 2);
}

KernelSpectrum transformKernel (const double* b, std::size_t countB, std::size_t countA, std::vector<double> work)
{
    const auto size = transformSize (countA, countB);
    if (size == 0 || b == nullptr)
        return {};
    try
    {
        work.assign (size, 0.0);
        std::copy (b, b + countB, work.begin());
        realFft (work.data(), work.size());
        // The counts are seen from b: countA is the other operand's length, countB its own.
        return { countA, countB, std::move (work) };
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::vector<double> convolveWith (KernelSpectrum a, const KernelSpectrum& kernel)
{
    // The pair must mirror each other: for 1000 values and a filter of 200, a holds countA 200 and
    // countB 1000, the kernel 1000 and 200, both with 2048 bins.
    if (a.countB == 0 || a.countB != kernel.countA || a.countA != kernel.countB || kernel.bins.empty()
        || a.bins.size() != kernel.bins.size())
        return {};
    auto& x = a.bins;
    const double* k = kernel.bins.data();
    // Bins 0 and half are real, the others complex.
    x[0] *= k[0];
    x[1] *= k[1];
    // After the two real bins, size / 2 - 1 complex pairs remain: 3 for a size of 8, none for 2.
    multiplyBins (x.data() + 2, k + 2, x.size() / 2 - 1);
    inverseRealFft (x.data(), x.size());

    // Taken before the resize, which changes x.size(). The output is never longer than the
    // transform, so the resize only shrinks and allocates nothing.
    const double scale = 1.0 / static_cast<double> (x.size());
    x.resize (a.countB + kernel.countB - 1);
    for (auto& v : x)
        v *= scale;
    // x is a reference to a's bins, so without the move the list would be copied.
    return std::move (x);
}
}

std::vector<double> convolve (const double* a, std::size_t countA, const double* b, std::size_t countB)
{
    const auto size = detail::transformLength (countA, countB);
    if (size == 0 || a == nullptr || b == nullptr)
        return {};
    try
    {
        return detail::convolved (detail::transformed (a, countA, size), detail::transformed (b, countB, size),
                                  countA + countB - 1);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::vector<double> convolve (const std::vector<double>& a, const std::vector<double>& b)
{
    return convolve (a.data(), a.size(), b.data(), b.size());
}
}
