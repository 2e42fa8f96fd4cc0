#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::namekey
{
// The comparison key of a name or file path: two names with equal keys count as one name. Letter
// case is folded and composed and decomposed accents compare equal; bytes that are not well-formed
// UTF-8 pass through unchanged. Meant only for comparison, never shown. Any thread.
std::string key (std::string_view utf8);

// The canonical combining class of a mark the key orders; 0 for every other code point.
int combiningClass (std::uint32_t codePoint) noexcept;
}

namespace vesk::namekey::detail
{
// A byte that starts no well-formed sequence decodes to this plus the byte: above every code point.
inline constexpr std::uint32_t kByteMarker = 0x110000;

std::vector<std::uint32_t> decodeUtf8 (std::string_view utf8);

// Appends one code point as UTF-8; a byte marker appends the one byte it stands for.
void appendUtf8 (std::string& out, std::uint32_t codePoint);
}
