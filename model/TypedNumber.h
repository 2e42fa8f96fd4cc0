#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How every number field reads what was typed and says what it kept: one reading, one wording.
// No window; message thread.
namespace vesk::typed
{
// The number in a typed text: blanks around it, an optional sign, digits with at most one decimal
// mark (a point or a comma, the mark of many of the languages the app speaks), and after it
// optionally one of the units given (any case, blanks before it allowed). Nothing else reads:
// no exponent, no second number, no other word.
std::optional<double> readNumber (std::string_view text, std::initializer_list<std::string_view> units = {});
std::optional<double> readNumber (std::string_view text, const std::vector<std::string>& units);

// A plain number, as the Capture page's place and scan fields take one: the text trimmed of white
// space, not empty, only the digits 0-9 and at most one ".", 1 to 12 digits; no sign, no comma,
// no exponent, no unit. Its value is that decimal number ("5." is 5, ".5" is 0.5).
std::optional<double> readPlain (std::string_view text);

// What a field did with a typed entry.
enum class Kept
{
    asTyped,     // read and within the field's range
    raised,      // read, below the range: set to its least
    lowered,     // read, above the range: set to its most
    notANumber,  // not read: the field keeps its value
    notTaken,    // not a number the field takes: it holds what it held, or what an earlier key set
};

// Where a value read from the entry stands against the field's range; slack is the part of a
// step that rounds to the range's ends.
Kept keptOf (std::optional<double> read, double least, double most, double slack = 0);

// The entry as a note quotes it: trimmed, whole up to 16 characters, else its first 12 and "...".
juce::String quoted (const juce::String& typed);

// "{field}: ..." saying what the field kept ("value": the value it holds now, as it shows it);
// empty when it kept the entry as typed.
juce::String note (const juce::String& field, const juce::String& typed, Kept kept, const juce::String& value);
}
