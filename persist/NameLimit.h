#pragma once

#include <juce_core/juce_core.h>

namespace vesk::library
{
// The library keeps a name of at most this many characters (sessions, takes, mixes, gear, DI
// samples, pack titles and authors); at four bytes a character its byte bound always holds then.
inline constexpr int kNameChars = 200;

// What the user named.
enum class NameOf
{
    session,
    take,
    mix,
    model, // an entry of a gear list: cabinet, speaker, amp or microphone model
    sample,
    author,
};

// Why the trimmed name cannot be kept, in the user's words ("a session name has at most 200
// characters"), or empty when it fits.
juce::String nameLimitReason (const juce::String& trimmedName, NameOf what);
}
