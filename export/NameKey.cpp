/*
 * Builds comparison keys by decoding UTF-8 to code points, folding and decomposing each one,
 * sorting runs of combining marks, and encoding the result again. The order matters: marks can be
 * sorted only once decomposition has put them into the list. Malformed bytes travel through as
 * markers above the Unicode range, which no step alters, and come out as the same bytes.
 */
#include "export/NameKey.h"

#include "export/NameKeyTables.h"

#include <algorithm>

namespace vesk::namekey
{
namespace
{
constexpr std::uint32_t kYpogegrammeni = 0x0345;
constexpr std::uint32_t kIota = 0x03B9;
constexpr std::uint32_t kGraphemeJoiner = 0x034F; // class 0: it ends a run of marks

// Hangul syllables decompose by arithmetic rather than by table.
constexpr std::uint32_t kHangulFirst = 0xAC00, kHangulLast = 0xD7A3;
// The trail base lies one below the first trailing consonant, because remainder 0 means the
// syllable has none.
constexpr std::uint32_t kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr std::uint32_t kVowelTrailCount = 588, kTrailCount = 28;

bool isOrderedMark (std::uint32_t c) noexcept
{
    return (c >= 0x0300 && c <= 0x036F && c != kGraphemeJoiner) || (c >= 0x0483 && c <= 0x0487);
}

void mapInto (std::vector<std::uint32_t>& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out.push_back (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    if (c >= kHangulFirst && c <= kHangulLast)
    {
        // For U+D55C, s is 10588: lead 18 gives U+1112, vowel 4 / 28 = 0 gives U+1161, and trail 4
        // gives U+11AB.
        const auto s = c - kHangulFirst;
        out.push_back (kLeadBase + s / kVowelTrailCount);
        out.push_back (kVowelBase + (s % kVowelTrailCount) / kTrailCount);
        if (s % kTrailCount != 0)
            out.push_back (kTrailBase + s % kTrailCount);
        return;
    }
    if (c <= 0xFFFF)
    {
        // The search needs kKeys sorted by each row's first value. The rest of a row is the
        // replacement, ended by a zero or by the row's end.
        const auto row = std::lower_bound (kKeys.begin(), kKeys.end(), c,
                                           [] (const auto& r, std::uint32_t v) { return r[0] < v; });
        if (row != kKeys.end() && (*row)[0] == c)
        {
            for (std::size_t i = 1; i < row->size() && (*row)[i] != 0; ++i)
                out.push_back ((*row)[i]);
            return;
        }
    }
    // Code points without a row, and everything above 0xFFFF including byte markers, stay as they
    // are.
    out.push_back (c);
}
}

int combiningClass (std::uint32_t c) noexcept
{
    if (c >= 0x0300 && c <= 0x036F)
        return kMarkClasses[c - 0x0300];
    if (c >= 0x0483 && c <= 0x0487)
        return 230;
    return 0;
}

std::string key (std::string_view utf8)
{
    const auto decoded = detail::decodeUtf8 (utf8);
    std::vector<std::uint32_t> mapped;
    mapped.reserve (decoded.size());
    for (const auto c : decoded)
        mapInto (mapped, c);

    for (auto run = mapped.begin(); run != mapped.end();)
    {
        if (! isOrderedMark (*run))
        {
            ++run;
            continue;
        }
        const auto end = std::find_if_not (run, mapped.end(), isOrderedMark);
        // The sort must be stable: marks of equal class keep their order, since that order is part
        // of the text's meaning, while marks of different classes compare equal in either order.
        std::stable_sort (run, end, [] (auto a, auto b) { return combiningClass (a) < combiningClass (b); });
        run = end;
    }

    std::string out;
    out.reserve (utf8.size());
    // Replaced only now, because as a plain iota it would no longer count as a mark and would
    // split the run being sorted.
    for (const auto c : mapped)
        detail::appendUtf8 (out, c == kYpogegrammeni ? kIota : c);
    return out;
}
}

namespace vesk::namekey::detail
{
std::vector<std::uint32_t> decodeUtf8 (std::string_view utf8)
{
    std::vector<std::uint32_t> out;
    out.reserve (utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto lead = static_cast<unsigned char> (utf8[i]);
        if (lead < 0x80)
        {
            out.push_back (lead);
            ++i;
            continue;
        }

        std::size_t length = 0;
        // The smallest value that needs this length; it rejects overlong forms such as C0 80,
        // which would decode to 0.
        std::uint32_t value = 0, least = 0;
        if (lead >= 0xC0 && lead <= 0xDF)
            length = 2, value = lead & 0x1Fu, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, value = lead & 0x0Fu, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF7)
            length = 4, value = lead & 0x07u, least = 0x10000;

        // The length test comes first, so the loop never reads past the end. A stray continuation
        // byte or a lead from 0xF8 up has length 0 and fails here.
        bool good = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; good && k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (utf8[i + k]);
            good = next >= 0x80 && next <= 0xBF;
            value = (value << 6) | (next & 0x3Fu);
        }
        good = good && value >= least && value <= 0x10FFFF && ! (value >= 0xD800 && value <= 0xDFFF);

        if (good)
        {
            out.push_back (value);
            i += length;
        }
        else
        {
            // Only the lead is consumed, so decoding resumes at the next byte: E2 41 gives a
            // marker for E2 and then the letter A.
            out.push_back (kByteMarker + lead);
            ++i;
        }
    }
    return out;
}

void appendUtf8 (std::string& out, std::uint32_t c)
{
    const auto put = [&out] (std::uint32_t b) { out.push_back (static_cast<char> (b)); };
    // Tested first, since a marker would otherwise be encoded as a four-byte sequence.
    if (c >= kByteMarker)
        put (c - kByteMarker);
    else if (c < 0x80)
        put (c);
    else if (c < 0x800)
        put (0xC0 | (c >> 6)), put (0x80 | (c & 0x3F));
    else if (c < 0x10000)
        put (0xE0 | (c >> 12)), put (0x80 | ((c >> 6) & 0x3F)), put (0x80 | (c & 0x3F));
    else
        put (0xF0 | (c >> 18)), put (0x80 | ((c >> 12) & 0x3F)), put (0x80 | ((c >> 6) & 0x3F)), put (0x80 | (c & 0x3F));
}
}
