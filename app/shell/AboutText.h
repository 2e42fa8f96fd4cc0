#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace korvell::appkit
{
class UpdateChecker;
}

// The about panel's texts that need no window: version labels, the build facts of a credit, the
// build date, the privacy note and the support address. Any thread, except privacyNote (it reads
// the checker's configuration: message thread).
namespace korvell::appkit::detail
{
// One row of the build stamp as shown.
struct BuildFacts
{
    juce::String version, state, commit, date;
};

// "v1.2.3" from 1.2.3 or V1.2.3; empty stays empty; a text that starts with neither "v" nor a
// digit ("dev") stays as written.
juce::String versionLabel (const juce::String& text);

// The release core of a version ("v0.4.0" from v0.4.0-12-gabc1234); the whole label when the core
// is not three dotted numbers.
juce::String releaseVersion (const juce::String& text);

// Version, state and commit of a text as git's describe prints it ("v0.4.0-12-gabc1234-dirty
// (local)"); the date stays empty.
BuildFacts parseDescribe (const juce::String& text);

// The local UTC offset in whole minutes at an instant given in seconds since 1970 (UTC).
using OffsetAt = std::function<int (std::int64_t utcSeconds)>;

// The build date of a YYYYMMDDhhmmss stamp in UTC, in local time with its zone:
// "2026-12-22 03:53 (UTC+5:30)". A stamp that is no real time is shown as its digits.
juce::String stampDate (std::int64_t stamp);
juce::String stampDate (std::int64_t stamp, const OffsetAt& offsetAt);

// The offset of this machine's time zone at an instant.
int localOffsetMinutes (std::int64_t utcSeconds);

// The note under the update row: the site's note (filled with its host) when the checker asks
// the maker's site and the text is the code host's default, that default translated, or the
// text itself.
juce::String privacyNote (const juce::String& text, const char* gitHubDefault, const char* siteTemplate,
                          const UpdateChecker& checker);

// Lower case, only a-z, 0-9 and single inner "-".
juce::String slug (const juce::String& text);

// The support address with where the visitor came from: "from" (the name's slug, when any),
// "platform" and "format" (the format's letters and digits in lower case, when any).
juce::URL supportLink (const juce::String& name, const juce::String& address, const juce::String& format);
}
