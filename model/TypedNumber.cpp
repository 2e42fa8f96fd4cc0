/*
 * Turns typed text into a number, judges that number against a range and words the outcome for the
 * user. A caller reads the text with readNumber or readPlain, gives the optional result to keptOf
 * and the verdict to note. No state is kept between calls, and nothing here changes a value:
 * raising or lowering it to the range's end is the caller's part.
 */
#include "model/TypedNumber.h"

#include "model/Tr.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace vesk::typed
{
namespace
{
constexpr int kWholeQuote = 16, kQuoteStart = 12;
constexpr int kMostPlainDigits = 12;

bool blank (char c)
{
    return c == ' ' || c == '\t';
}

// The cast to unsigned char is required: tolower is undefined for negative values, which plain
// char can hold for bytes above 127.
bool sameIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower (static_cast<unsigned char> (a[i])) != std::tolower (static_cast<unsigned char> (b[i])))
            return false;
    return true;
}
}

std::optional<double> readNumber (std::string_view text, std::initializer_list<std::string_view> units)
{
    return readNumber (text, std::vector<std::string> (units.begin(), units.end()));
}

std::optional<double> readNumber (std::string_view text, const std::vector<std::string>& units)
{
    std::size_t i = 0, end = text.size();
    while (i < end && blank (text[i]))
        ++i;
    while (end > i && blank (text[end - 1]))
        --end;

    std::string number;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool digits = false, mark = false;
    for (; i < end; ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
        {
            number += c;
            digits = true;
        }
        else if ((c == '.' || c == ',') && ! mark)
        {
            // A comma is stored as a point, so "3,5" is read as 3.5. Only the first mark counts:
            // "1,234.5" stops at the point, leaving ".5", which must then match a unit or the
            // whole text is refused.
            number += '.';
            mark = true;
        }
        else
            break;
    }
    // A sign or a mark alone, such as "-" or ".", ends here, so strtod always gets at least one
    // digit.
    if (! digits)
        return std::nullopt;

    auto rest = text.substr (i, end - i);
    while (! rest.empty() && blank (rest.front()))
        rest.remove_prefix (1);
    if (! rest.empty())
    {
        bool known = false;
        for (const auto& unit : units)
            known = known || sameIgnoringCase (rest, unit);
        if (! known)
            return std::nullopt;
    }
    // Digits, one point and a sign: strtod reads them exactly as written, however many there are.
    return std::strtod (number.c_str(), nullptr);
}

std::optional<double> readPlain (std::string_view text)
{
    const auto white = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (! text.empty() && white (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && white (text.back()))
        text.remove_suffix (1);
    int digits = 0, points = 0;
    for (const char c : text)
    {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits < 1 || digits > kMostPlainDigits || points > 1)
        return std::nullopt;
    // Digits and one point: strtod reads them exactly as written.
    return std::strtod (std::string (text).c_str(), nullptr);
}

// Slack widens both ends: with a range of 0 to 10 and slack 0.5, 10.4 is asTyped and 10.6 is
// lowered.
Kept keptOf (std::optional<double> read, double least, double most, double slack)
{
    if (! read)
        return Kept::notANumber;
    if (*read < least - slack)
        return Kept::raised;
    if (*read > most + slack)
        return Kept::lowered;
    return Kept::asTyped;
}

juce::String quoted (const juce::String& typed)
{
    const auto t = typed.trim();
    // 16 characters stay whole; 17 become 12 plus the dots, 15 in all, so a shortened quote is
    // never longer than a whole one.
    return t.length() <= kWholeQuote ? t : t.substring (0, kQuoteStart) + "...";
}

juce::String note (const juce::String& field, const juce::String& typed, Kept kept, const juce::String& value)
{
    const char* text = nullptr;
    switch (kept)
    {
        case Kept::asTyped:
            return {};
        case Kept::raised:
            text = "{field}: {typed} is below what it allows - set to {value}.";
            break;
        case Kept::lowered:
            text = "{field}: {typed} is more than it allows - set to {value}.";
            break;
        case Kept::notANumber:
            text = "{field}: \"{typed}\" is not a number - it stays {value}.";
            break;
        case Kept::notTaken:
            text = "{field}: \"{typed}\" is not taken - it holds {value}.";
            break;
    }
    // The typed text is filled in last, so an entry that itself contains "{value}" is shown
    // literally instead of being replaced.
    return vesk::tr (text).replace ("{field}", field).replace ("{value}", value).replace ("{typed}", quoted (typed));
}
}
