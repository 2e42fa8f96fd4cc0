/*
 * Finds a microphone by a loosely typed name: find tries each entry's id, display name and aliases
 * with sameName, which walks both texts in step and builds no cleaned copies.
 */
#include "kit/appkit/MicGlyphs.h"

namespace korvell::appkit::micglyphs
{
namespace
{
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lowered (char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}
}

bool sameName (std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    bool compared = false;
    for (;;)
    {
        while (i < a.size() && isSpace (a[i]))
            ++i;
        while (j < b.size() && isSpace (b[j]))
            ++j;
        // Tested after white space is skipped, so "SM 57 " equals "sm57". Two blank names are not
        // the same, since compared is still false.
        if (i == a.size() || j == b.size())
            return compared && i == a.size() && j == b.size();
        if (lowered (a[i]) != lowered (b[j]))
            return false;
        compared = true;
        ++i;
        ++j;
    }
}

const Glyph* find (std::string_view name)
{
    for (const auto& glyph : library)
    {
        if (sameName (name, glyph.id) || sameName (name, glyph.name))
            return &glyph;
        for (auto alias : glyph.aliases)
            if (sameName (name, alias))
                return &glyph;
    }
    return nullptr;
}
}
