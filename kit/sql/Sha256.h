#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvell::sql
{

using Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 (FIPS 180-4) with no allocation. Its digests are stored in library and pack
// files, so they must stay the standard ones.
struct Sha256
{
    std::array<std::uint32_t, 8> state { 0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                         0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u };
    std::array<std::uint8_t, 64> block {};
    std::uint64_t used = 0;  // bytes waiting in block, 0 to 63 between calls
    std::uint64_t total = 0; // bytes fed so far

    void update (std::span<const std::uint8_t> bytes) noexcept;
    void update (std::span<const std::byte> bytes) noexcept;
    void update (std::string_view bytes) noexcept;

    // The digest of everything fed so far; the hash itself is left as it was and may be fed on.
    Digest finish() const noexcept;

    // Compresses the full block into the state.
    void compress() noexcept;

    // Which block rounds run: the CPU's SHA instructions where the running CPU has them (chosen
    // once, at first use), else the portable ones. Both give the same digests.
    enum class Rounds { portable, cpu };
    static Rounds rounds() noexcept;
    static bool cpuRoundsAvailable() noexcept;
    // For tests and benchmarks: the portable rounds even where the CPU has instructions; cpu is
    // taken only where they exist. Not meant to change while another thread hashes.
    static void useRounds (Rounds wanted) noexcept;

    // The digest of one piece of bytes.
    static Digest of (std::string_view bytes) noexcept;
};

// The digest as lower-case hexadecimal, cut to its first n digits (messages show 12).
std::string hexDigest (const Digest& digest, std::size_t n = 64);

} // namespace korvell::sql
