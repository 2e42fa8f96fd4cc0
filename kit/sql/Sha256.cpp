/*
 * Computes SHA-256 over input that arrives in pieces of any size. Update tops up a partly filled
 * block first, compresses whole blocks straight from the caller's memory, and keeps the rest for
 * the next call; finish pads and compresses a copy. All compression goes through one process-wide
 * function pointer, which selects either the portable rounds or the x86 SHA instructions. Both
 * take the same state layout and block count, so the pointer may change between calls without
 * disturbing a hash under way.
 */
#include "kit/sql/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KORVELL_SHA_X86 1
#endif

namespace korvell::sql
{

namespace
{
// One constant per round, in round order. The x86 path loads them four at a time, so they must
// stay contiguous 32-bit words.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr std::size_t kBlockBytes = 64;
// Where the 8-byte bit length starts in the last block.
constexpr std::size_t kLengthAt = 56;

// n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotr (std::uint32_t x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: bytes 01 02
// 03 04 give 0x01020304.
inline std::uint32_t loadBigEndian (const std::uint8_t* p) noexcept
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
}

void compressBlock (std::array<std::uint32_t, 8>& state, const std::uint8_t* block) noexcept
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBigEndian (block + 4 * i);
    // Each further word mixes four earlier ones: w[16] comes from w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i)
    {
        const auto s0 = rotr (w[i - 15], 7) ^ rotr (w[i - 15], 18) ^ (w[i - 15] >> 3);
        const auto s1 = rotr (w[i - 2], 17) ^ rotr (w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    auto a = state[0], b = state[1], c = state[2], d = state[3];
    auto e = state[4], f = state[5], g = state[6], h = state[7];
    // Eight rounds per pass with the working variables renamed instead of shifted.
    const auto round = [&w] (std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t& dd, std::uint32_t ee,
                             std::uint32_t ff, std::uint32_t gg, std::uint32_t& hh, int i) noexcept {
        const auto t1 = hh + (rotr (ee, 6) ^ rotr (ee, 11) ^ rotr (ee, 25)) + ((ee & ff) ^ (~ee & gg)) + kRound[i] + w[i];
        const auto t2 = (rotr (x, 2) ^ rotr (x, 13) ^ rotr (x, 22)) + ((x & y) ^ (x & z) ^ (y & z));
        // Only dd and hh change: dd becomes the next round's e and hh its a. The next call
        // therefore passes the same variables turned by one place, and after eight calls each is
        // back in its own role.
        dd += t1;
        hh = t1 + t2;
    };
    for (int i = 0; i < 64; i += 8)
    {
        round (a, b, c, d, e, f, g, h, i);
        round (h, a, b, c, d, e, f, g, i + 1);
        round (g, h, a, b, c, d, e, f, i + 2);
        round (f, g, h, a, b, c, d, e, i + 3);
        round (e, f, g, h, a, b, c, d, i + 4);
        round (d, e, f, g, h, a, b, c, i + 5);
        round (c, d, e, f, g, h, a, b, i + 6);
        round (b, c, d, e, f, g, h, a, i + 7);
    }
    // The result is added to the state the block started from, not stored over it; this chains the
    // blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void compressPortable (std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        compressBlock (state, blocks + i * kBlockBytes);
}

#if KORVELL_SHA_X86
// The x86 SHA extensions: two rounds per instruction on the state held as ABEF and CDGH, and the
// message schedule in four-word groups.
__attribute__ ((target ("sha,sse4.1,ssse3"))) void compressShaNi (std::array<std::uint32_t, 8>& state,
                                                                  const std::uint8_t* blocks, std::size_t count) noexcept
{
    // Reverses the bytes within each 32-bit lane, as the message words are big-endian and x86 is
    // not.
    const __m128i byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    // The vector names list lanes from highest to lowest, so a, at state[0], is the lowest lane of
    // dcba. The shuffles below regroup the lanes into the order the SHA instructions demand; this
    // happens once per call, not once per block.
    __m128i dcba = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[0]));
    __m128i hgfe = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[4]));
    const __m128i cdab = _mm_shuffle_epi32 (dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32 (hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8 (cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16 (efgh, cdab, 0xF0);

    for (std::size_t b = 0; b < count; ++b)
    {
        const auto* block = blocks + b * kBlockBytes;
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
#pragma GCC unroll 16
        // Sixteen groups of four rounds make the 64. w is a ring of the last four message groups,
        // so a new group overwrites the one four back, which is the oldest it needs.
        for (int g = 0; g < 16; ++g)
        {
            __m128i& group = w[g & 3];
            if (g < 4)
                group = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (block + 16 * g)), byteSwap);
            else
            {
                // w[g & 3] still holds group g - 4 here.
                __m128i x = _mm_sha256msg1_epu32 (group, w[(g - 3) & 3]);
                // Adds the words seven places back, which straddle two groups: for g = 4, making
                // w[16] to w[19], it picks w[9] to w[12]. This must come before the msg2 step,
                // which derives the group's last two words from its first two and so needs their
                // sums complete.
                x = _mm_add_epi32 (x, _mm_alignr_epi8 (w[(g - 1) & 3], w[(g - 2) & 3], 4));
                group = _mm_sha256msg2_epu32 (x, w[(g - 1) & 3]);
            }
            __m128i message = _mm_add_epi32 (group, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (kRound + 4 * g)));
            // Each instruction does two rounds with the low two message words and returns the new
            // ABEF; the old ABEF serves as the new CDGH. The variables thus swap roles here and
            // swap back in the second call, once the shuffle has brought the upper two words down.
            cdgh = _mm_sha256rnds2_epu32 (cdgh, abef, message);
            message = _mm_shuffle_epi32 (message, 0x0E);
            abef = _mm_sha256rnds2_epu32 (abef, cdgh, message);
        }
        abef = _mm_add_epi32 (abef, abefBefore);
        cdgh = _mm_add_epi32 (cdgh, cdghBefore);
    }

    // Undoes the regrouping above, so the state leaves in the plain a to h order that the portable
    // rounds and finish read.
    const __m128i feba = _mm_shuffle_epi32 (abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32 (cdgh, 0xB1);
    dcba = _mm_blend_epi16 (feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8 (dchg, feba, 8);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[0]), dcba);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[4]), hgfe);
}

// Must hold before compressShaNi runs: that function is compiled for these instructions whatever
// the build's target, and a CPU without them would fault.
bool cpuHasShaNi() noexcept
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid (1, &a, &b, &c, &d) == 0)
        return false;
    // Taken out before the next query, which overwrites c.
    const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
    if (__get_cpuid_count (7, 0, &a, &b, &c, &d) == 0)
        return false;
    return ssse3 && sse41 && (b & (1u << 29)) != 0;
}
#else
bool cpuHasShaNi() noexcept
{
    return false;
}
#endif

using CompressBlocks = void (*) (std::array<std::uint32_t, 8>&, const std::uint8_t*, std::size_t) noexcept;

// Chosen once from the running CPU; a test may force the portable rounds.
std::atomic<CompressBlocks>& compressBlocks() noexcept
{
#if KORVELL_SHA_X86
    // A function-local static is initialised once even when threads race to the first use. Relaxed
    // loads suffice in the hashing calls, since the pointer publishes no other data.
    static std::atomic<CompressBlocks> chosen { cpuHasShaNi() ? &compressShaNi : &compressPortable };
#else
    static std::atomic<CompressBlocks> chosen { &compressPortable };
#endif
    return chosen;
}
} // namespace

// With 60 bytes waiting, a piece of 200 gives 4 to fill the block, 192 as three whole blocks, and
// leaves 4 waiting.
void Sha256::update (std::span<const std::uint8_t> bytes) noexcept
{
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    // An empty piece may come with no pointer at all, which memcpy must never see.
    if (left == 0)
        return;
    total += left;

    if (used > 0)
    {
        const std::size_t take = std::min<std::size_t> (left, kBlockBytes - used);
        std::memcpy (block.data() + used, p, take);
        used += take;
        p += take;
        left -= take;
        // Without this return, the end of the function would set used to 0 and lose the bytes just
        // stored.
        if (used < kBlockBytes)
            return;
        compress();
    }
    // Whole blocks are compressed straight from the input.
    if (const auto whole = left / kBlockBytes; whole > 0)
    {
        compressBlocks().load (std::memory_order_relaxed) (state, p, whole);
        p += whole * kBlockBytes;
        left -= whole * kBlockBytes;
    }
    if (left > 0)
        std::memcpy (block.data(), p, left);
    used = left;
}

void Sha256::update (std::span<const std::byte> bytes) noexcept
{
    update (std::span<const std::uint8_t> (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size()));
}

void Sha256::update (std::string_view bytes) noexcept
{
    update (std::span<const std::uint8_t> (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size()));
}

// Expects all 64 bytes of block to be filled; it does not look at used, only resets it.
void Sha256::compress() noexcept
{
    compressBlocks().load (std::memory_order_relaxed) (state, block.data(), 1);
    used = 0;
}

Sha256::Rounds Sha256::rounds() noexcept
{
    return compressBlocks().load() == &compressPortable ? Rounds::portable : Rounds::cpu;
}

bool Sha256::cpuRoundsAvailable() noexcept
{
    return cpuHasShaNi();
}

void Sha256::useRounds (Rounds wanted) noexcept
{
#if KORVELL_SHA_X86
    compressBlocks().store (wanted == Rounds::cpu && cpuHasShaNi() ? &compressShaNi : &compressPortable);
#else
    (void) wanted;
#endif
}

Digest Sha256::finish() const noexcept
{
    Sha256 copy = *this;
    const std::uint64_t bits = total * 8;
    // There is room for the marker byte, since at most 63 bytes wait between calls.
    copy.block[copy.used++] = 0x80;
    // The length needs the last 8 bytes. After 55 waiting bytes the marker brings used to 56 and
    // one block is enough; after 56 it reaches 57, so this block is filled with zeros and the
    // length goes into a second.
    if (copy.used > kLengthAt)
    {
        std::memset (copy.block.data() + copy.used, 0, kBlockBytes - copy.used);
        copy.compress();
    }
    std::memset (copy.block.data() + copy.used, 0, kLengthAt - copy.used);
    // Most significant byte first: three bytes fed make 24 bits, so the last byte of the block is
    // 24 and the seven before it are 0.
    for (int i = 0; i < 8; ++i)
        copy.block[kLengthAt + std::size_t (i)] = std::uint8_t (bits >> (56 - 8 * i));
    copy.compress();

    Digest digest {};
    // The state words are written out big-endian too, whatever the host's byte order.
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            digest[4 * i + j] = std::uint8_t (copy.state[i] >> (24 - 8 * j));
    return digest;
}

Digest Sha256::of (std::string_view bytes) noexcept
{
    Sha256 hash;
    hash.update (bytes);
    return hash.finish();
}

std::string hexDigest (const Digest& digest, std::size_t n)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve (64);
    for (const auto byte : digest)
    {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    // n counts digits, not bytes: 12 shows the first six bytes. An n above 64 gives all 64 digits,
    // as resize would otherwise pad with null characters.
    hex.resize (std::min (n, hex.size()));
    return hex;
}

} // namespace korvell::sql
