#pragma once

#include "persist/Id.h"
#include "model/PackModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The plain records every page reads from the library. Lookups travel as their codes; the file
// holds their row ids. An absent optional is NULL in the row, both ways.
namespace vesk::library
{
// The tables whose row ids the records carry; a tag only types an Id and is never defined.
struct SessionTag;
struct RigTag;
struct TakeTag;
struct ChannelTag;
struct MicModelTag;
struct MixTag;

// One description of the cabinet setup; every field may be left unstated.
struct Rig
{
    std::optional<std::string> instrument;   // instrument code: "guitar", "bass"
    std::optional<std::string> enclosure;    // enclosure code: "cabinet", "combo"
    std::optional<std::int64_t> cabModel;     // a cab_model row
    std::optional<std::int64_t> speakerModel; // a speaker_model row
    std::optional<std::int64_t> ampModel;     // an amp_model row
    std::optional<std::string> ampType;      // amp_type code
    std::optional<std::string> cabBack;      // cab_back code: "closed", "open"
    std::optional<std::string> roomKind;     // room_kind code
    std::optional<std::int32_t> speakerCount;
    std::optional<double> speakerSizeIn;
    std::optional<bool> hasTweeter;

    bool operator== (const Rig&) const = default;
};

struct TakeSweep
{
    double f1Hz = 0.0;
    double f2Hz = 0.0;
    double sweepSeconds = 0.0;
    double tailSeconds = 0.0;

    bool operator== (const TakeSweep&) const = default;
};

struct Take
{
    Id<TakeTag> id;
    Id<SessionTag> session;
    std::int32_t number = 0;
    std::optional<std::string> name;
    std::string source; // take_source code: "capture" or "file_import"
    std::int64_t capturedAt = 0; // Unix milliseconds
    std::string appVersion;
    std::optional<std::string> interface; // absent for a file import
    std::optional<Id<RigTag>> rig;
    std::optional<TakeSweep> sweep; // present for a capture

    bool operator== (const Take&) const = default;
};

// What a write needs to know about one take.
struct TakeHead
{
    Id<SessionTag> session;
    std::int32_t number = 0;
    std::string source;
    std::optional<Id<RigTag>> rig;
};

struct ChannelPlacement
{
    std::optional<Id<MicModelTag>> micModel; // absent: the microphone is not identified
    std::optional<double> radiusMm;
    std::optional<double> aimDeg;
    std::optional<double> distanceMm;
    std::optional<std::string> distanceUnit; // length_unit code; set exactly with distanceMm
    std::optional<double> angleDeg;

    bool operator== (const ChannelPlacement&) const = default;
};

// What the capture gates measured on a captured channel.
struct Measurement
{
    double gatePeakDbfs = 0.0;
    double gateSnr = 0.0;
    std::optional<double> snrDb; // absent: not measurable
    std::int64_t latencySamples = 0;
    std::int64_t delaySamples = 0;
    std::int64_t clipRun = 0;
    std::int64_t irLen = 0;

    bool operator== (const Measurement&) const = default;
};

struct Channel
{
    Id<ChannelTag> id;
    std::int32_t ordinal = 0;
    std::optional<std::string> slot;           // mic_slot code; absent for an imported IR
    std::optional<std::int32_t> input;         // from 1; present exactly for a captured channel
    std::optional<std::string> sourceFileName; // present exactly for an imported IR
    ChannelPlacement placement;
    std::optional<Measurement> measurement;

    bool operator== (const Channel&) const = default;
};

// One row of a coded lookup list as the cabinet form shows it.
struct LookupEntry
{
    std::string code;
    std::string label;
    std::int32_t sort = 0;

    bool operator== (const LookupEntry&) const = default;
};

// One row of a gear catalogue.
struct CatalogEntry
{
    std::int64_t id = 0;
    std::string name;
    bool factory = false; // shipped with the application

    bool operator== (const CatalogEntry&) const = default;
};

// One speaker size: the inches are its key, the label how it is shown ("12\"").
struct SpeakerSize
{
    double inches = 0.0;
    std::string label;
    std::int32_t sort = 0;

    bool operator== (const SpeakerSize&) const = default;
};

// A cabinet model's stock setup: what picking the model fills into the cabinet form. An absent
// field is a stock value the model does not state.
struct CabStock
{
    std::int64_t id = 0; // the cab_model row
    std::optional<std::string> instrument; // instrument code
    std::optional<std::string> enclosure;  // enclosure code
    std::optional<std::int32_t> speakerCount;
    std::optional<double> speakerSizeIn;
    std::optional<std::int64_t> speakerModelId;
    std::optional<std::string> back; // cab_back code
    std::optional<bool> hasTweeter;

    bool operator== (const CabStock&) const = default;
};

struct Session
{
    Id<SessionTag> id;
    std::string name;
    std::string author;
    std::string distanceUnit; // length_unit code: "cm" or "in"
    std::optional<Id<RigTag>> rig;
    std::int32_t lastTakeNumber = 0;
    std::optional<std::int64_t> lastOpenedAt; // Unix milliseconds
    std::optional<std::int64_t> deletedAt;    // Unix milliseconds
    std::optional<std::string> notes;
    std::optional<std::string> exportCab; // absent: the cab model's name is used
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator== (const Session&) const = default;
};

// Where a session opened from a pack came from.
struct PackOrigin
{
    PackCard card;
    std::array<std::uint8_t, 32> seal {}; // the pack's content SHA-256, its identity
    std::string fileName;

    bool operator== (const PackOrigin&) const = default;
};

// The author's card kept with a session between pack builds.
struct AuthorCard
{
    std::array<std::uint8_t, 16> uid {};
    std::string title;
    std::string licence;
    std::optional<std::string> credits;
    std::optional<std::string> notes;
    std::int32_t lastRevision = 0; // 0: no pack built yet

    bool operator== (const AuthorCard&) const = default;
};
}
