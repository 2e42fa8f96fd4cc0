#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Release versions as the update checker and the version stamp read them: three numbers of one to
// six digits joined by ".", optionally written with a leading "v". Any thread.
namespace korvell::appkit::detail
{
using VersionParts = std::array<int, 3>; // major, minor, patch

// Lenient reading: a leading "v"/"V" is skipped, digits fill the current part, "." moves on;
// reading stops at any other character or a third "."; a part of more than six digits gives
// 0.0.0; missing parts are 0 ("1.2" is 1.2.0, "1.2.3-rc" is 1.2.3).
VersionParts parseVersion (const juce::String& text);

// Exactly an optional "v"/"V" and three parts of 1 to 6 digits, nothing else.
bool isExactVersion (const juce::String& text);

// Exactly three parts of 1 to 6 digits without "v", no part with a leading zero (a lone "0" is
// a part), and not 0.0.0.
bool isPlainVersion (const juce::String& text);

// Whether the candidate release is newer than the running version. A candidate that is not an
// exact version, or is 0.0.0, never is; a running version that is not exact (empty, "dev", a
// build between releases) is older than any real candidate.
bool isNewerVersion (const juce::String& running, const juce::String& candidate);
}
