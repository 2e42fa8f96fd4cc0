/*
 * Fills a caller's template to make the name a clone starts with. A view of the base name is
 * trimmed first, replaced by a stand-by word for an IR mix without a name, and only then filled
 * in. When the filled text is too long, the base name alone is shortened and the template filled a
 * second time, so the number and the template's own words stay whole.
 */
#include "persist/CloneName.h"

#include <algorithm>

namespace vesk::library
{
namespace
{
// The schema's bound on a take name, in characters.
constexpr std::size_t kMostNameCharacters = 200;

std::string_view trimBlanksAndTabs (std::string_view text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of (" \t");
    return text.substr (first, last - first + 1);
}

// Every byte outside 0x80 to 0xBF starts a character, so stray bytes count one each.
bool startsCharacter (char c)
{
    const auto byte = static_cast<unsigned char> (c);
    return byte < 0x80 || byte > 0xBF;
}

std::size_t characters (std::string_view text)
{
    return static_cast<std::size_t> (std::count_if (text.begin(), text.end(), startsCharacter));
}

// The first `count` characters of text, cut where a character starts.
std::string_view firstCharacters (std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (startsCharacter (text[i]))
        {
            // The cut waits for the start of the next character, so the last kept one keeps all
            // its bytes: one character of "éa" is the two bytes of "é", cut at i = 2.
            if (seen == count)
                return text.substr (0, i);
            ++seen;
        }
    }
    return text;
}

// Replaces every `key` by `value`, searching on after each inserted value.
std::string replaceAll (std::string text, std::string_view key, std::string_view value)
{
    for (auto at = text.find (key); at != std::string::npos; at = text.find (key, at + value.size()))
        text.replace (at, key.size(), value);
    return text;
}

std::string fillNamed (std::string_view namedTemplate, std::string_view number, std::string_view base)
{
    // The number goes in before the name, so a name that itself contains "{n}" keeps that text as
    // it was typed.
    return replaceAll (replaceAll (std::string (namedTemplate), "{n}", number), "{name}", base);
}
}

std::string defaultCloneName (const std::optional<std::string>& name, bool irMix, std::int32_t number,
                              std::string_view namedTemplate, std::string_view unnamedTemplate,
                              std::string_view irMixWord)
{
    const auto n = std::to_string (number);
    std::string_view base = name ? trimBlanksAndTabs (*name) : std::string_view {};
    // A name of blanks and tabs is empty after trimming and counts as no name here.
    if (base.empty() && irMix)
        base = irMixWord;
    if (base.empty())
        return replaceAll (std::string (unnamedTemplate), "{n}", n);

    auto result = fillNamed (namedTemplate, n, base);
    const auto count = characters (result);
    if (count <= kMostNameCharacters)
        return result;

    const auto baseCount = characters (base);
    // With "{name} #{n}", number 12 and a base of 198 characters the result has 202, so the base
    // keeps its first 196. The min stops the unsigned subtraction from wrapping when the excess is
    // larger than the base.
    auto cut = firstCharacters (base, baseCount - std::min (count - kMostNameCharacters, baseCount));
    while (! cut.empty() && cut.back() == ' ')
        cut.remove_suffix (1);
    return fillNamed (namedTemplate, n, cut);
}
}
