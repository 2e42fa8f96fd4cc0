#pragma once

#include "kit/blend/BlendParams.h"
#include "persist/MixSave.h"
#include "persist/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::sql::sqlite
{
class Db;
class Statement;
}

// Reads of a take's stored audio and mixes. They trust nothing they read: a take whose audio or
// mixes do not hang together is refused whole, never returned half-filled. Every function here runs
// on the owner thread and throws on failure; loadTakeAudio and readMixes are called inside
// Library::guard, the others inside an operation that already is.
namespace vesk::library
{
class Library;

// Which stored audio of a channel is meant: the sweep's recording or the impulse response.
enum class AudioRole
{
    raw = 0,
    ir = 1
};

// One channel's stored audio of one role, mono, exactly as many samples as its stored frames.
struct ChannelAudio
{
    Id<ChannelTag> channelId;
    std::int32_t ordinal = 0;
    std::vector<float> samples;
};

// One role of a take's stored audio: the rate of its first channel (0 without channels) and one
// entry per channel in ascending ordinal.
struct TakeAudio
{
    std::int32_t sampleRate = 0;
    std::vector<ChannelAudio> channels;

    // The channels' samples alone, in the same order.
    std::vector<std::vector<float>> samples() const;
};

// One saved mix of a take with its master and its strips in ascending channel ordinal (a channel
// without a strip row has none here).
struct Mix
{
    Id<MixTag> id;
    Id<TakeTag> takeId;
    std::string name;
    bool fromPack = false;
    korvell::blend::MasterParams master;
    std::vector<ChannelStrip> strips;
};

// One strip row of a take as read.
struct Strip
{
    Id<MixTag> mixId;
    std::int32_t ordinal = 0;
    Id<ChannelTag> channelId;
    korvell::blend::StripParams settings;
};

// A missing take is refused (gone); so is raw audio of an imported take or of a take from a pack.
// A channel without audio of the role, in another format, at another rate than the first channel
// or whose samples disagree with its length is refused as damaged, naming the channel.
TakeAudio loadTakeAudio (Library& library, Id<TakeTag> take, AudioRole role);

// The take's mixes in ascending id; a mix without its master row fails the whole read (damaged).
std::vector<Mix> readMixes (Library& library, Id<TakeTag> take);

// Whether the session came from an opened pack.
bool openedFromPack (korvell::sql::sqlite::Db& db, Id<SessionTag> session);

// Every strip of the take's mixes, ordered by mix id and then by channel ordinal.
std::vector<Strip> readMixStrips (korvell::sql::sqlite::Db& db, Id<TakeTag> take);

// The filter in the row's columns prefix + "_on", "_hz" and "_slope_db".
korvell::blend::FilterParams readFilterColumns (const korvell::sql::sqlite::Statement& row, std::string_view prefix);
}
