/*
 * Reduces a pack title to one short line by filtering, cutting and then trimming; trimming comes
 * last because the cut can expose a dot or space at the end.
 */
#include "export/OneLine.h"

#include "export/FilePieces.h"

namespace vesk
{
namespace
{
constexpr std::size_t kMaxBytes = 120;

bool isContinuation (char c)
{
    const auto byte = static_cast<unsigned char> (c);
    return byte >= 0x80 && byte <= 0xBF;
}
}

std::string oneLine (const std::string& title)
{
    std::string line;
    for (const char c : exportplan::safeFileText (title))
    {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get dropped.
        const auto byte = static_cast<unsigned char> (c);
        if (byte >= 32 && byte != 127)
            line += c;
    }

    if (line.size() > kMaxBytes)
    {
        std::size_t cut = kMaxBytes;
        // line[cut] is the first byte to go; while it continues a character, the cut moves back to
        // that character's start.
        while (cut > 0 && isContinuation (line[cut]))
            --cut;
        line.resize (cut);
    }

    const auto isTrimmed = [] (char c) { return c == '.' || c == ' '; };
    while (! line.empty() && isTrimmed (line.back()))
        line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && isTrimmed (line[first]))
        ++first;
    line.erase (0, first);

    return line.empty() ? "pack" : line;
}
}
