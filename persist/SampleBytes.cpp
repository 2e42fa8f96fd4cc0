/*
 * Converts between float samples and their stored little-endian bytes. The byte order of the
 * machine is settled at compile time: where it matches the format the memory is used as it lies,
 * otherwise each sample is taken apart or put together byte by byte.
 */
#include "persist/SampleBytes.h"

#include "kit/sql/Statement.h"

#include <bit>
#include <cstring>
#include <limits>

namespace vesk::library::detail
{
static_assert (sizeof (float) == 4 && std::numeric_limits<float>::is_iec559, "f32le needs 32-bit IEEE floats");

std::vector<float> floatsOfF32le (std::span<const std::uint8_t> bytes)
{
    // The division rounds down: 10 bytes give 2 samples and the last 2 bytes are ignored.
    std::vector<float> samples (bytes.size() / 4);
    if constexpr (std::endian::native == std::endian::little)
    {
        // memcpy must not be given a null pointer even for zero bytes, and an empty vector may
        // have one.
        if (! samples.empty())
            std::memcpy (samples.data(), bytes.data(), samples.size() * 4);
    }
    else
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            std::uint32_t bits = 0;
            // The lowest byte comes first: 00 00 80 3F becomes 0x3F800000, which is 1.0f.
            for (std::size_t b = 0; b < 4; ++b)
                bits |= std::uint32_t { bytes[i * 4 + b] } << (8 * b);
            samples[i] = std::bit_cast<float> (bits);
        }
    }
    return samples;
}

void bindF32leUncopied (korvell::sql::sqlite::Statement& statement, std::string_view name, std::span<const float> samples)
{
    // On a big-endian machine the converted bytes exist only in a local buffer, so that branch has
    // to use the copying bind.
    if constexpr (std::endian::native == std::endian::little)
        statement.bindUncopied (name, std::as_bytes (samples));
    else
        bindF32le (statement, name, samples);
}

void bindF32le (korvell::sql::sqlite::Statement& statement, std::string_view name, std::span<const float> samples)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        statement.bind (name, std::as_bytes (samples));
    }
    else
    {
        std::vector<std::uint8_t> bytes (samples.size() * 4);
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const auto bits = std::bit_cast<std::uint32_t> (samples[i]);
            for (std::size_t b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<std::uint8_t> (bits >> (8 * b));
        }
        statement.bind (name, std::span<const std::uint8_t> (bytes));
    }
}
}
