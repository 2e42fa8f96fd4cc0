#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// The live convolver's own single-precision transform. It is kept apart from the offline
// double-precision FFT so the audio thread never shares a workspace with the analysis.
namespace korvell::convolution
{
namespace detail
{
// Cache-line alignment for the spectra and the history, so the inner loops load whole lines.
inline constexpr std::size_t kAlignBytes = 64;

template <typename T>
struct AlignedAllocator
{
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

    T* allocate (std::size_t count)
    {
        return static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t { kAlignBytes }));
    }

    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t { kAlignBytes }); }

    template <typename U>
    bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

// In-place radix-2 transform of n complex values (n a power of two; below 2 nothing happens).
// Forward uses the negative exponent; neither direction scales. Any thread: wait-free, no allocation.
void fftInPlace (std::complex<float>* data, int n, bool inverse) noexcept;
}

// One transform workspace; size 0 means it could not be sized.
struct FftBuffer
{
    std::int32_t size = 0;
    std::vector<std::complex<float>> data;

    // Message thread (or with no block in progress): sizes the workspace; false, with size 0,
    // when n is not a power of two of at least 4.
    bool resize (int n);
};
}
