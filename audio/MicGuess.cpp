/*
 * Picks the one model name that a file name points to, or returns an empty string. nameWords
 * splits both into lower-case words, and only the last word of a model name is looked for among
 * the file's words. A match of that whole word outranks a match of its digits alone.
 */
#include "audio/MicGuess.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vesk::irimport
{
namespace
{
// Shorter digit runs (a "57" in a file name) say too little on their own.
constexpr std::size_t kFewestNumberDigits = 3;

bool contains (const std::vector<std::string>& words, std::string_view word)
{
    return std::find (words.begin(), words.end(), word) != words.end();
}
}

// Any byte other than an ASCII letter or digit ends a word, so "Ab-12C" gives "ab" and "12c", and
// separators in a row give no empty words.
std::vector<std::string> nameWords (std::string_view text)
{
    std::vector<std::string> words;
    std::string current;
    for (const char c : text)
    {
        if (c >= 'A' && c <= 'Z')
            current += static_cast<char> (c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            current += c;
        else if (! current.empty())
            words.push_back (std::exchange (current, {}));
    }
    if (! current.empty())
        words.push_back (std::move (current));
    return words;
}

std::string guessMicModel (std::string_view fileStem, const std::vector<std::string>& modelNames)
{
    const auto fileWords = nameWords (fileStem);
    std::vector<const std::string*> exact;
    std::vector<const std::string*> byNumber;

    for (const auto& name : modelNames)
    {
        const auto words = nameWords (name);
        if (words.empty())
            continue;
        const auto& last = words.back();
        std::string digits;
        std::copy_if (last.begin(), last.end(), std::back_inserter (digits), [] (char c) { return c >= '0' && c <= '9'; });

        // For a last word "ab123", a file word "ab123" is an exact match and "123" one by number.
        if (contains (fileWords, last))
            exact.push_back (&name);
        else if (digits.size() >= kFewestNumberDigits && last.size() > digits.size() && contains (fileWords, digits))
            byNumber.push_back (&name);
    }

    if (exact.size() == 1)
        return *exact.front();
    // Two exact matches give no guess, even when a single other name matches by number.
    if (exact.empty() && byNumber.size() == 1)
        return *byNumber.front();
    return {};
}
}
