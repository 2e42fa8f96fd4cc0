/*
 * Turns raw build and release data into the text and links an about view shows: version labels, a
 * build's version, state and commit, a dated stamp, a privacy note and support addresses. The
 * functions keep no state between calls. Version and stamp input that does not fit the expected
 * form comes back as text instead of failing. Stamps pass through the two calendar helpers, which
 * are inverses: a UTC date becomes seconds, the zone offset is added, and the sum becomes a date
 * again.
 */
#include "app/shell/AboutText.h"

#include "kit/appkit/Fill.h"
#include "kit/appkit/KitTexts.h"
#include "kit/appkit/UpdateChecker.h"

#include <ctime>

namespace korvell::appkit::detail
{
namespace
{
bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// One optional "v" and exactly three groups of 1 to 6 digits joined by single dots.
bool isReleaseCore (const juce::String& text)
{
    auto rest = text;
    if (rest.startsWithIgnoreCase ("v"))
        rest = rest.substring (1);
    const auto groups = juce::StringArray::fromTokens (rest, ".", "");
    if (groups.size() != 3)
        return false;
    // The tokens keep empty groups, so "1..2" also yields three; the isEmpty test is what rejects
    // it.
    for (const auto& group : groups)
        if (group.isEmpty() || group.length() > 6 || ! group.containsOnly ("0123456789"))
            return false;
    return true;
}

bool isLeapYear (int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, since it indexes the table unchecked.
int daysInMonth (int year, int month)
{
    static constexpr int kDays[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear (year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a Gregorian date (the proleptic calendar, any year).
std::int64_t daysFromCivil (std::int64_t y, int m, int d)
{
    // Years are counted from March, so a leap day is the last day of its year and shifts no later
    // month. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, which gives day 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = y - era * 400;
    const auto doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const auto doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil
{
    std::int64_t year;
    int month, day, hour, minute;
};

Civil civilFromSeconds (std::int64_t seconds)
{
    auto days = seconds / 86400;
    auto rest = seconds % 86400;
    // Division truncates toward zero, so instants before 1970 need a borrow: -60 becomes day -1
    // with 86340 seconds, 23:59 on 1969-12-31.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    const auto z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term keeps day 146096, the end of
    // the 400-year era, in year 399 instead of 400.
    const auto yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const auto doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const auto mp = (5 * doy + 2) / 153;
    const int d = static_cast<int> (doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int> (mp < 10 ? mp + 3 : mp - 9);
    return { yoe + era * 400 + (m <= 2 ? 1 : 0), m, d, static_cast<int> (rest / 3600), static_cast<int> (rest % 3600 / 60) };
}

juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}
}

// "1.2" and "V1.2" both become "v1.2"; a word such as "nightly" stays as it is, and blank text
// gives an empty label.
juce::String versionLabel (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWithIgnoreCase ("v"))
        return "v" + trimmed.substring (1);
    if (! isDigit (trimmed[0]))
        return trimmed;
    return "v" + trimmed;
}

// Cuts a suffix only if a plain release number remains: "1.4.0-3-g1a2b3c" gives "v1.4.0", while
// "nightly-3" is returned whole.
juce::String releaseVersion (const juce::String& text)
{
    const auto label = versionLabel (text);
    const auto core = label.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("+", false, false);
    return isReleaseCore (core) ? core : label;
}

// "v1.4.0-3-g1a2b3c-dirty (local)" gives version "v1.4.0", state "local+dirty" and commit
// "g1a2b3c". The local mark is sought in the whole text, the rest only in the first word.
BuildFacts parseDescribe (const juce::String& text)
{
    BuildFacts facts;
    const auto trimmed = text.trim();
    const auto word = trimmed.upToFirstOccurrenceOf (" ", false, false);
    facts.version = word.upToFirstOccurrenceOf ("-", false, false);
    if (trimmed.containsIgnoreCase ("(local)"))
        facts.state = "local";
    if (word.endsWithIgnoreCase ("-dirty"))
        facts.state = facts.state.isNotEmpty() ? "local+dirty" : "dirty";
    const int i = word.lastIndexOf ("-g");
    if (i > 0)
        facts.commit = word.substring (i + 1).upToFirstOccurrenceOf ("-", false, false);
    return facts;
}

// Reads the local wall clock as if it were UTC; its distance from the real instant is the offset,
// including any daylight saving in force at that moment. A failed conversion counts as UTC.
int localOffsetMinutes (std::int64_t utcSeconds)
{
    const auto instant = static_cast<std::time_t> (utcSeconds);
    std::tm local {};
    if (::localtime_r (&instant, &local) == nullptr)
        return 0;
    const auto asUtc = daysFromCivil (local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400
                       + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<int> ((asUtc - utcSeconds) / 60);
}

juce::String stampDate (std::int64_t stamp)
{
    return stampDate (stamp, localOffsetMinutes);
}

juce::String stampDate (std::int64_t stamp, const OffsetAt& offsetAt)
{
    const auto raw = juce::String (stamp);
    constexpr std::int64_t kLeast = 10'000'000'000'000, kBeyond = 100'000'000'000'000; // 14 digits
    if (stamp < kLeast || stamp >= kBeyond)
        return raw;

    // The decimal digits are YYYYMMDDhhmmss in UTC: 20240229123045 splits into 2024, 2, 29, 12, 30
    // and 45.
    const auto year = stamp / 10'000'000'000;
    const int month = static_cast<int> (stamp / 100'000'000 % 100);
    const int day = static_cast<int> (stamp / 1'000'000 % 100);
    const int hour = static_cast<int> (stamp / 10'000 % 100);
    const int minute = static_cast<int> (stamp / 100 % 100);
    const int second = static_cast<int> (stamp % 100);
    // The month must be tested before daysInMonth uses it as an index.
    if (month < 1 || month > 12 || day == 0 || day > daysInMonth (static_cast<int> (year), month) || hour >= 24
        || minute >= 60 || second >= 60)
        return raw;

    // Going through seconds lets the offset carry into day, month and year: 23:30 on 2024-02-29 at
    // +60 minutes shows as 2024-03-01 00:30.
    const auto instant = daysFromCivil (year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    const int offset = offsetAt ? offsetAt (instant) : 0;
    const auto local = civilFromSeconds (instant + static_cast<std::int64_t> (offset) * 60);

    juce::String zone = "UTC";
    if (offset != 0)
    {
        // The sign is written separately, so 330 reads "UTC+5:30" and -180 reads "UTC-3".
        const int magnitude = std::abs (offset);
        zone << (offset > 0 ? "+" : "-") << juce::String (magnitude / 60);
        if (magnitude % 60 != 0)
            zone << ":" << twoDigits (magnitude % 60);
    }
    return juce::String (local.year) + "-" + twoDigits (local.month) + "-" + twoDigits (local.day) + " "
           + twoDigits (local.hour) + ":" + twoDigits (local.minute) + " (" + zone + ")";
}

// Only the untouched default text is replaced or translated; a custom note is returned as given.
// With a product id set, the note names the checker's site instead.
juce::String privacyNote (const juce::String& text, const char* gitHubDefault, const char* siteTemplate,
                          const UpdateChecker& checker)
{
    if (text != juce::String::fromUTF8 (gitHubDefault))
        return text;
    if (checker.config().productId.isNotEmpty())
        return i18n::fill (i18n::tr (siteTemplate), { { "site", checker.siteHost() } });
    return i18n::tr (gitHubDefault);
}

// Other characters, spaces included, are dropped rather than turned into dashes: "My Synth--2"
// gives "mysynth-2".
juce::String slug (const juce::String& text)
{
    juce::String result;
    for (const auto c : text.toLowerCase())
    {
        const bool keep = (c >= 'a' && c <= 'z') || isDigit (c);
        if (keep)
            result << juce::String::charToString (c);
        else if (c == '-' && result.isNotEmpty() && ! result.endsWithChar ('-'))
            result << "-";
    }
    // The loop never writes two dashes in a row, so removing one is enough.
    return result.endsWithChar ('-') ? result.dropLastCharacters (1) : result;
}

// A name or format with no usable characters leaves its parameter out. Unlike the name, the format
// loses its dashes too.
juce::URL supportLink (const juce::String& name, const juce::String& address, const juce::String& format)
{
    juce::URL url (address);
    if (const auto from = slug (name); from.isNotEmpty())
        url = url.withParameter ("from", from);
    url = url.withParameter ("platform", "macos");
    juce::String f;
    for (const auto c : format.toLowerCase())
        if ((c >= 'a' && c <= 'z') || isDigit (c))
            f << juce::String::charToString (c);
    if (f.isNotEmpty())
        url = url.withParameter ("format", f);
    return url;
}
}
