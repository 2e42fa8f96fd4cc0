/*
 * Checks a pack model from the outside in and returns the first broken rule as a message.
 * checkContents takes the card, then for each take its own facts, its rig, its channels and its
 * mixes, and stops as soon as a helper returns text. Later checks lean on earlier ones: the sample
 * rate is settled before IR lengths are measured against it, and the channels before strips refer
 * to them. One running byte count spans the takes.
 */
#include "model/PackRules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace vesk::pack
{
namespace
{
constexpr std::size_t kShortChars = 200;
constexpr std::size_t kLongChars = 20000;
constexpr std::size_t kMostTakes = 500;
constexpr std::size_t kMostChannels = 6;
constexpr std::size_t kMostMixes = 32;
constexpr std::int32_t kLowestRate = 8000, kHighestRate = 384000;
constexpr float kMostSample = 8.0f;
constexpr double kFaderLow = -24.0, kFaderHigh = 6.0;

const std::string kShortRule = " (at most 200 characters, no space at either end)";

// The number of characters of well-formed UTF-8 without NUL; none for anything else.
std::optional<std::size_t> characters (std::string_view text)
{
    // Each pass decodes one character and counts it. For example, E2 82 AC starts with the value
    // 2, grows to 0x82 and then to 0x20AC, and adds one to the count.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        // Starting at 0x01 keeps NUL out. C0 and C1 could only begin overlong two-byte forms, so
        // they match no branch, and neither does a stray continuation byte.
        if (lead >= 0x01 && lead <= 0x7F)
            length = 1, value = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, value = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, value = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, value = lead & 0x07u;
        else
            return std::nullopt;
        // A sequence cut off by the end of the text stops here, before the loop below would read
        // past the view.
        if (i + length > text.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return std::nullopt;
            value = (value << 6) | (next & 0x3Fu);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, an overlong form, and
        // ED A0 80 to the surrogate 0xD800.
        if (length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)))
            return std::nullopt;
        // F4 is a valid lead byte, yet F4 90 80 80 gives 0x110000, one past the last code point.
        if (length == 4 && (value < 0x10000 || value > 0x10FFFF))
            return std::nullopt;
        i += length;
    }
    return count;
}

bool isLongText (std::string_view text)
{
    // Finding nothing means the text is empty or only spaces. Spaces at either end are otherwise
    // allowed, unlike in isShortText.
    if (text.find_first_not_of (' ') == std::string_view::npos)
        return false;
    const auto count = characters (text);
    return count && *count <= kLongChars;
}

bool finite (double x)
{
    return std::isfinite (x);
}

bool finiteWhenPresent (const std::optional<double>& x)
{
    return ! x || std::isfinite (*x);
}

bool onFader (double gainDb)
{
    return gainDb >= kFaderLow && gainDb <= kFaderHigh;
}

// Zero needs its own test because isnormal is false for it. isnormal also turns away NaN, infinity
// and subnormals; 8.0 and -8.0 themselves still pass.
bool goodSample (float s)
{
    return s == 0.0f || (std::isnormal (s) && std::fabs (s) <= kMostSample);
}

// The message begins with a colon because the caller puts the take's name before it. An absent
// optional name passes, but a present one must satisfy isShortText, so an empty string cannot
// stand for a missing name.
std::string checkRig (const PackRig& rig)
{
    const auto optionalName = [] (const std::optional<std::string>& t) { return ! t || isShortText (*t); };
    const bool stated = detail::isValidUtf8 (rig.instrument) && detail::isValidUtf8 (rig.enclosure) && isShortText (rig.cabModel)
                     && optionalName (rig.speakerModel) && optionalName (rig.ampModel) && isShortText (rig.ampType)
                     && isShortText (rig.cabBack) && optionalName (rig.roomKind) && rig.speakerCount >= 1
                     && rig.speakerCount <= 9 && std::isfinite (rig.speakerSizeIn);
    return stated ? std::string {} : ": its rig does not state every fact";
}

// bytes carries over from the takes before, so the limit applies to the whole pack. The take's
// sample rate must already be checked: a negative one would become a huge length limit in the cast
// below.
std::string checkChannels (const PackTake& take, const std::string& t, std::uint64_t& bytes, std::uint64_t byteLimit)
{
    // Starting from 0 makes the order test also demand ordinals of at least 1 and refuse repeats:
    // 1, 3, 4 passes, while 0 or 2, 2 does not.
    std::int32_t previous = 0;
    std::set<std::string> slots;
    for (const auto& channel : take.channels)
    {
        const auto m = t + ", microphone " + std::to_string (channel.ordinal);
        if (channel.ordinal <= previous)
            return t + ": its microphones are not in ascending order";
        previous = channel.ordinal;
        if (! slots.insert (channel.slot).second)
            return m + ": two microphones in one place";
        if (! detail::isValidUtf8 (channel.slot) || ! isShortText (channel.micModel) || ! detail::isValidUtf8 (channel.unit)
            || channel.inputChannel < 1)
            return m + ": its place, model, distance unit or input is missing";
        if (! finite (channel.distanceMm) || ! finite (channel.gatePeakDbfs) || ! finite (channel.gateSnr)
            || ! finiteWhenPresent (channel.radiusMm) || ! finiteWhenPresent (channel.angleDeg)
            || ! finiteWhenPresent (channel.aimDeg) || ! finiteWhenPresent (channel.snrDb))
            return m + ": a number is not finite";
        // The limit follows the take's rate: at 48000 Hz, up to 96000 samples pass.
        if (channel.ir.empty() || channel.ir.size() > 2 * static_cast<std::size_t> (take.sampleRate))
            return m + ": its IR is empty or longer than two seconds";
        if (! std::all_of (channel.ir.begin(), channel.ir.end(), goodSample))
            return m + ": its IR holds a sample that is not finite, subnormal or beyond " + std::to_string (kMostSample);
        bytes += channel.ir.size() * sizeof (float);
        // A total exactly at the limit still passes. The message names no take because the sum
        // belongs to the pack.
        if (bytes > byteLimit)
            return "the pack would be larger than a pack can be (" + sizeText (byteLimit) + ")";
    }
    return {};
}

// A take may have no mixes, and a mix may lack strips for some microphones. Each strip that is
// there must match a channel by ordinal, not by position.
std::string checkMixes (const PackTake& take, const std::string& t)
{
    if (take.mixes.size() > kMostMixes)
        return t + ": it holds more than 32 mixes";
    std::set<std::string> names;
    for (const auto& mix : take.mixes)
    {
        if (! isShortText (mix.name))
            return t + ": a mix's name is empty or too long" + kShortRule;
        // Names are compared byte for byte, so two that differ only in case are both accepted.
        if (! names.insert (mix.name).second)
            return t + ": two mixes called \"" + mix.name + "\"";
        const auto x = t + ", mix \"" + mix.name + "\"";
        // Tested before the fader range so that a NaN or infinite gain is reported as such.
        // Cut-offs must be finite even when their filter is off.
        if (! finite (mix.master.gainDb) || ! finite (mix.master.hpf.hz) || ! finite (mix.master.lpf.hz))
            return x + ": a number is not finite";
        if (! onFader (mix.master.gainDb))
            return x + ": the master gain is off the fader";

        std::int32_t previous = 0;
        for (const auto& strip : mix.strips)
        {
            if (strip.ordinal <= previous)
                return x + ": its strips are not in ascending order";
            previous = strip.ordinal;
            if (std::none_of (take.channels.begin(), take.channels.end(),
                              [&strip] (const auto& c) { return c.ordinal == strip.ordinal; }))
                return x + ": a strip names a microphone the take does not have";
            const auto& p = strip.params;
            if (! finite (p.gainDb) || ! finite (p.phaseDeg) || ! finite (p.shiftMs) || ! finite (p.hpf.hz) || ! finite (p.lpf.hz))
                return x + ": a number is not finite";
            if (! onFader (p.gainDb))
                return x + ": a strip's gain is off the fader";
        }
    }
    return {};
}

std::string checkCard (const PackCard& card)
{
    if (! isShortText (card.title))
        return "the pack's title is empty or too long" + kShortRule;
    if (! isShortText (card.author))
        return "the pack's author is empty or too long" + kShortRule;
    if (! isLongText (card.licence))
        return "the pack has no licence, or it is longer than 20000 characters";
    // Absent credits or notes are fine; present ones must hold something other than spaces.
    if (card.credits && ! isLongText (*card.credits))
        return "the credits are empty (leave them out instead) or too long";
    if (card.notes && ! isLongText (*card.notes))
        return "the notes are empty (leave them out instead) or too long";
    if (! detail::isValidUtf8 (card.unit))
        return "the pack names no distance unit, or not as a code";
    if (card.revision < 1)
        return "the revision is below 1";
    if (! detail::isValidUtf8 (card.madeWithVersion))
        return "the version of the app that made the pack is empty or too long";
    if (card.madeAt < 1)
        return "the pack does not say when it was made";
    return {};
}
}

std::string checkContents (const PackModel& model, std::uint64_t byteLimit)
{
    if (auto broken = checkCard (model.card); ! broken.empty())
        return broken;
    if (model.takes.empty())
        return "the pack holds no take";
    if (model.takes.size() > kMostTakes)
        return "the pack holds more than 500 takes";

    std::uint64_t bytes = 0;
    std::int32_t previous = 0;
    for (const auto& take : model.takes)
    {
        const auto t = "take " + std::to_string (take.number);
        if (take.number <= previous)
            return "the takes are not in ascending order of their numbers (" + t + ")";
        previous = take.number;
        if (take.name && ! isShortText (*take.name))
            return t + ": its name is empty or too long" + kShortRule;
        if (take.capturedAt < 1)
            return t + ": it does not say when it was captured";
        if (! detail::isValidUtf8 (take.appVersion))
            return t + ": the version of the app that captured it is empty or too long";
        if (! detail::isValidUtf8 (take.interface))
            return t + ": its audio interface's name is empty or too long";
        if (auto broken = checkRig (take.rig); ! broken.empty())
            return t + broken;
        if (! finite (take.f1Hz) || ! finite (take.f2Hz) || ! finite (take.sweepSeconds) || ! finite (take.tailSeconds))
            return t + ": its sweep is not finite";
        if (take.sampleRate < kLowestRate || take.sampleRate > kHighestRate)
            return t + ": its sample rate is outside 8 to 384 kHz";
        if (take.channels.empty() || take.channels.size() > kMostChannels)
            return t + ": it holds no microphone, or more than 6";
        if (auto broken = checkChannels (take, t, bytes, byteLimit); ! broken.empty())
            return broken;
        if (auto broken = checkMixes (take, t); ! broken.empty())
            return broken;
    }
    return {};
}
}

namespace vesk::pack::detail
{
// The limit counts characters, not bytes, so 200 three-byte characters, 600 bytes in all, still
// pass.
bool isValidUtf8 (std::string_view text)
{
    const auto count = characters (text);
    return count && *count >= 1 && *count <= kShortChars;
}
}

namespace vesk
{
bool isShortText (std::string_view text)
{
    // isValidUtf8 must come first: it refuses empty text, on which front() and back() are
    // undefined.
    return pack::detail::isValidUtf8 (text) && text.front() != ' ' && text.back() != ' ';
}

std::string sizeText (std::uint64_t bytes)
{
    constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * 1024;
    // Integer division drops the remainder: 1572864 bytes give "1 MiB" and 1000 bytes give "0
    // KiB".
    return bytes >= kMiB ? std::to_string (bytes / kMiB) + " MiB" : std::to_string (bytes / kKiB) + " KiB";
}
}
