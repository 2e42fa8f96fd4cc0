#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvell::sql::sqlite
{
class Statement;
}

// The library's "f32le" sample format: little-endian 32-bit IEEE floats, no header.
namespace vesk::library::detail
{
// The format's name in the library's sample_format lookup.
inline constexpr std::string_view kFloat32Le = "f32le";

// Whole samples only: a trailing partial sample is dropped.
std::vector<float> floatsOfF32le (std::span<const std::uint8_t> bytes);

// Binds the samples as one blob of samples.size() x 4 bytes.
void bindF32le (korvell::sql::sqlite::Statement& statement, std::string_view name, std::span<const float> samples);
// The same without a copy where the samples already lie in the format: they must stay alive and
// unchanged until the statement is reset or destroyed.
void bindF32leUncopied (korvell::sql::sqlite::Statement& statement, std::string_view name, std::span<const float> samples);
}
