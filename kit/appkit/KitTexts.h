#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvell::appkit::i18n
{
// The English text is the key of its translation.
struct Pair
{
    const char* english;
    const char* translation;
};

struct Language
{
    const char* code; // two lower-case ASCII letters
    std::size_t codeLength;
    const Pair* pairs; // null for English, which is shown as written
    std::size_t pairCount;
};

inline constexpr std::size_t kKitTextCount = 19;

namespace tables
{
extern const Pair de[kKitTextCount], uk[kKitTextCount], ru[kKitTextCount], cs[kKitTextCount],
    es[kKitTextCount], fr[kKitTextCount], it[kKitTextCount], pl[kKitTextCount], pt[kKitTextCount],
    ro[kKitTextCount], tr[kKitTextCount];
}

// en, de, uk, ru, cs, es, fr, it, pl, pt, ro, tr, in that order.
extern const std::array<Language, 12> kLanguages;

// The kit's own English texts in table order.
extern const std::array<const char*, kKitTextCount> kKitTexts;

// Plural categories of a count.
enum PluralCategory : int
{
    one = 0,
    few = 1,
    many = 2,
    other = 3,
};

// All functions here may be called from any thread.

// The translation of a kit text in the language in use, or the text itself. A null pointer is
// the empty text. Placeholders are left for the caller to fill.
juce::String tr (const char* english);

// The language in use: the chosen code when one is set, else the system's display language
// reduced to a known code (worked out once per process).
juce::String currentCode();

// The row of a two-byte code, compared byte for byte; null when unknown.
const Language* find (const char* code, std::size_t length);

int pluralCategory (const char* code, std::size_t length, std::int64_t count);

namespace detail
{
// "de_AT " -> "de"; anything unknown -> "en".
juce::String normalise (const juce::String& displayLanguage);
const juce::String& systemCode();
// Overrides the system's language when not empty; the application never sets it.
juce::String& chosen();
}
}
