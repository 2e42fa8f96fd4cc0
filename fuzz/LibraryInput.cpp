/*
 * Turns a library file's bytes into the short form the fuzzer works on, and back. Both directions
 * walk the input once, alternating between bytes copied as they are and runs of zeros held as a
 * zero byte plus a varint, and share the varint's bit masks. The decoder must cope with bytes
 * mutated at random, so it bounds its reads by the input's size and its output by the cap.
 */
#include "fuzz/LibraryInput.h"

#include <algorithm>
#include <cstring>

namespace vesk::fuzzing
{
namespace
{
constexpr std::uint8_t kMore = 0x80;
constexpr std::uint8_t kBits = 0x7f;
// A varint of more bytes than this says more than any decoded input holds.
constexpr int kMostVarintBytes = 4;
}

std::string encodeLibraryInput (std::string_view bytes)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size();)
    {
        if (bytes[at] != '\0')
        {
            out += bytes[at++];
            continue;
        }
        // A run that reaches the end makes the search return npos, which the minimum turns into
        // the size. The byte at the start is zero, so end lies past it and the subtraction below
        // cannot wrap.
        const auto end = std::min (bytes.find_first_not_of ('\0', at), bytes.size());
        auto rest = end - at - 1;
        at = end;
        out += '\0';
        // The loop runs at least once, so a single zero still gets its length byte: 00 00. A run
        // of 300 stores 299, giving 00 ab 02.
        do
        {
            const auto low = static_cast<std::uint8_t> (rest & kBits);
            rest >>= 7;
            out += static_cast<char> (rest != 0 ? low | kMore : low);
        } while (rest != 0);
    }
    return out;
}

void decodeLibraryInput (const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.clear();
    for (std::size_t at = 0; at < size && out.size() < kMostLibraryInputBytes;)
    {
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (data + at, 0, size - at));
        const auto literal = std::min<std::size_t> ((zero != nullptr ? static_cast<std::size_t> (zero - data) : size) - at,
                                                    kMostLibraryInputBytes - out.size());
        out.insert (out.end(), data + at, data + at + literal);
        at += literal;
        if (zero == nullptr || at >= size || out.size() >= kMostLibraryInputBytes)
            break;

        ++at;
        std::size_t run = 0;
        for (int shift = 0; shift < 7 * kMostVarintBytes && at < size; shift += 7)
        {
            const auto part = data[at++];
            run |= static_cast<std::size_t> (part & kBits) << shift;
            if ((part & kMore) == 0)
                break;
        }
        // Adding one undoes the encoder's subtraction, so a zero with no varint after it yields
        // one zero. Four varint bytes can ask for 2^28 zeros, hence the cap before the memory is
        // taken.
        out.resize (std::min (out.size() + run + 1, kMostLibraryInputBytes), 0);
    }
}
}
