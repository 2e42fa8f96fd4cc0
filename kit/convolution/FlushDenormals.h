#pragma once

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace korvell::convolution
{
// Flush-to-zero and denormals-are-zero for the scope, restored at its end. A long IR's tail and
// the spectra of input that fades out reach values below the normal range, and each operation on
// one of those costs many times a normal one: audio threads and their workers run with them off.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        asm volatile ("msr fpcr, %0" : : "r"(saved | kFlushToZero));
#endif
    }

    ~ScopedFlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        asm volatile ("msr fpcr, %0" : : "r"(saved));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__SSE__)
    static constexpr unsigned kFlushToZero = 0x8000u;     // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040u; // MXCSR bit 6
    unsigned saved = 0;
#elif defined(__aarch64__)
    static constexpr std::uint64_t kFlushToZero = std::uint64_t { 1 } << 24; // FPCR.FZ: both ways
    std::uint64_t saved = 0;
#endif
};
}
