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

// The sliced transforms of the live convolver: a real block of n = 2m samples goes through a
// complex transform of m points (even samples as real parts, odd ones as imaginary parts) whose
// real and imaginary parts are kept in two arrays. The forward transform decimates in frequency
// (natural order in, bit-reversed order out) and a last pass turns it into the real block's bins
// 0 to m, still in bit-reversed order: position p holds bin rev(p), and position 0 holds bin 0 as
// its real part and bin m as its imaginary part. The inverse undoes the pass and decimates in
// time (bit-reversed in, natural out), so spectra multiplied in between need no reordering. Each
// stage and pass has m/2 steps; any ranges of them, at any times, give the same result.
struct Rotations
{
    const float* re = nullptr; // e^(-i pi k / h) at [h + k], for each half-size h below the largest m
    const float* im = nullptr;
};

// Message thread: the rotations for transforms up to m points (a power of two of at least 2):
// 2m floats, real parts then imaginary parts. Not wait-free.
void makeRotations (AlignedVector<float>& table, int m);
Rotations rotationsOf (const AlignedVector<float>& table) noexcept;
// Message thread: the last pass's rotations for one m: e^(-i pi rev(p) / m) at position p, 2m
// floats, real parts then imaginary parts. Not wait-free.
void makeRealRotations (AlignedVector<float>& table, int m);

// Any thread: wait-free. The first forward stage (half-size m/2) from the real block, its first
// m samples at lo and the next m at hi (null: zeros), over steps [first, end).
void forwardFirstStage (const float* lo, const float* hi, float* re, float* im, int m, int first, int end, Rotations w) noexcept;
// Any thread: wait-free. A later forward stage of half-size h (m/4 down to 1).
void forwardStage (float* re, float* im, int h, int first, int end, Rotations w) noexcept;
// Any thread: wait-free. The forward transform's last pass, and its inverse; real the table of
// makeRealRotations. The inverse pass leaves twice the complex spectrum.
void realForwardPass (float* re, float* im, int m, int first, int end, Rotations real) noexcept;
void realInversePass (float* re, float* im, int m, int first, int end, Rotations real) noexcept;
// Any thread: wait-free. An inverse stage of half-size h (1 up to m/2); unscaled. After the
// inverse pass and all inverse stages, sample 2k + 1 of the block times n is im[k], sample 2k re[k].
void inverseStage (float* re, float* im, int h, int first, int end, Rotations w) noexcept;
}
}
