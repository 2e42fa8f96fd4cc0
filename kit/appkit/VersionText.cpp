/*
 * Reads release numbers from text in two ways: a strict scan that accepts or refuses the whole
 * string, and a lenient one that takes the numbers it can find. The comparison puts both texts
 * through the strict scan before the parsed parts decide the order. Nothing is kept between calls.
 */
#include "kit/appkit/VersionText.h"

namespace korvell::appkit::detail
{
namespace
{
// Six digits keep every part far below int's range and match what releases are numbered with.
constexpr int kMaxPartDigits = 6;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

juce::String withoutLeadingV (const juce::String& text)
{
    return text.startsWithChar ('v') || text.startsWithChar ('V') ? text.substring (1) : text;
}

// Three dot-separated groups of 1 to 6 digits; optionally refusing groups with a leading zero.
bool isThreeParts (const juce::String& text, bool refuseLeadingZero)
{
    int parts = 0;
    int digits = 0;
    juce::juce_wchar first = 0;
    for (auto p = text.getCharPointer(); ; ++p)
    {
        const auto c = *p;
        if (isDigit (c))
        {
            if (digits == 0)
                first = c;
            if (++digits > kMaxPartDigits)
                return false;
            continue;
        }
        if (c != '.' && c != 0)
            return false;
        if (digits == 0 || (refuseLeadingZero && first == '0' && digits > 1))
            return false;
        ++parts;
        digits = 0;
        if (c == 0)
            return parts == 3;
        if (parts == 3)
            return false;
    }
}
}

VersionParts parseVersion (const juce::String& text)
{
    VersionParts parts { 0, 0, 0 };
    std::size_t part = 0;
    int digits = 0;
    const auto digitsAndDots = withoutLeadingV (text);
    for (auto p = digitsAndDots.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isDigit (c))
        {
            if (++digits > kMaxPartDigits)
                return { 0, 0, 0 };
            // The index stays within the array because a dot advances it only from 0 or 1.
            parts[part] = parts[part] * 10 + static_cast<int> (c - '0');
        }
        else if (c == '.' && part < 2)
        {
            ++part;
            digits = 0;
        }
        else
        {
            break;
        }
    }
    return parts;
}

bool isExactVersion (const juce::String& text)
{
    return isThreeParts (withoutLeadingV (text), false);
}

bool isPlainVersion (const juce::String& text)
{
    return isThreeParts (text, true) && parseVersion (text) != VersionParts { 0, 0, 0 };
}

bool isNewerVersion (const juce::String& running, const juce::String& candidate)
{
    if (! isExactVersion (candidate))
        return false;
    const auto offered = parseVersion (candidate);
    if (offered == VersionParts { 0, 0, 0 })
        return false;
    if (! isExactVersion (running))
        return true;
    // Arrays compare from the first element on, so 1.10.0 is newer than 1.9.9, which comparing the
    // texts would get wrong.
    return offered > parseVersion (running);
}
}
