#include "kit/convolution/ConvolverFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace korvell::convolution
{
namespace detail
{
void fftInPlace (std::complex<float>* data, int n, bool inverse) noexcept
{
    if (n < 2)
        return;

    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // The twiddle restarts at 1 in every group and follows the same double-precision recurrence,
    // so walking the twiddle index outside the groups gives the same values with one complex
    // multiply per index instead of one per butterfly. Complex products are written out because
    // the library's operator* takes a slow path that checks for infinities.
    for (int len = 2; len <= n; len <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / len;
        const double rotRe = std::cos (angle), rotIm = std::sin (angle);
        const int half = len >> 1;
        double wRe = 1.0, wIm = 0.0;

        for (int k = 0; k < half; ++k)
        {
            const float fr = static_cast<float> (wRe), fi = static_cast<float> (wIm);
            for (int group = 0; group < n; group += len)
            {
                auto& a = data[group + k];
                auto& b = data[group + k + half];
                const float br = b.real(), bi = b.imag();
                const float vr = br * fr - bi * fi;
                const float vi = br * fi + bi * fr;
                const float ur = a.real(), ui = a.imag();
                a = { ur + vr, ui + vi };
                b = { ur - vr, ui - vi };
            }
            const double nextRe = wRe * rotRe - wIm * rotIm;
            wIm = wRe * rotIm + wIm * rotRe;
            wRe = nextRe;
        }
    }
}
}

bool FftBuffer::resize (int n)
{
    size = 0;
    if (n < 4 || (n & (n - 1)) != 0)
    {
        data.clear();
        return false;
    }
    data.assign (static_cast<std::size_t> (n), {});
    size = n;
    return true;
}
}
