#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace korvell::appkit::i18n
{
// One named value for a "{name}" placeholder; the name is given without its braces.
struct Placeholder
{
    std::string_view name;
    juce::String value;
};

// Replaces every "{name}" of the template whose name one of the pairs gives (the last matching
// pair wins); anything else, braces included, stays as written. Inserted values are never
// scanned again. Never fails. Any thread.
juce::String fill (const juce::String& templateText, const Placeholder* pairs, std::size_t count);
juce::String fill (const juce::String& templateText, std::initializer_list<Placeholder> pairs);
}
