#pragma once

#include "kit/blend/BlendParams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The whole content of one pack in memory, as it is gathered from the library, written into a
// pack file, read back and compared, and imported. Codes and names travel as text, never as row
// ids; nothing here points into a library or a file. Which models are acceptable is for the
// content rules to say: the records check nothing themselves.
namespace vesk
{
struct PackCard
{
    std::array<std::uint8_t, 16> uid {}; // the pack's identity across its revisions
    std::int32_t revision = 0;
    std::string title;
    std::string author;
    std::string unit; // length_unit code the pack shows distances in: "cm" or "in"
    std::string licence;
    std::optional<std::string> credits;
    std::optional<std::string> notes;
    std::string madeWithVersion;
    std::int64_t madeAt = 0; // Unix milliseconds

    bool operator== (const PackCard&) const = default;
};

struct PackRig
{
    std::string instrument; // codes of the pack's lists
    std::string enclosure;
    std::string cabModel;   // catalogue names
    std::optional<std::string> speakerModel;
    std::optional<std::string> ampModel;
    std::string ampType;
    std::string cabBack;
    std::optional<std::string> roomKind;
    std::int32_t speakerCount = 0;
    double speakerSizeIn = 0;
    bool hasTweeter = false;

    bool operator== (const PackRig&) const = default;
};

// One microphone of a take, with its IR at the take's rate.
struct PackChannel
{
    std::int32_t ordinal = 0;
    std::string slot; // mic_slot code
    std::string micModel;
    std::optional<double> radiusMm; // present exactly for the grille places
    std::optional<double> angleDeg;
    std::optional<double> aimDeg;
    double distanceMm = 0;
    std::string unit; // length_unit code the distance was typed in
    std::int32_t inputChannel = 0;
    double gatePeakDbfs = 0;
    double gateSnr = 0;
    std::optional<double> snrDb; // absent: not measurable
    std::int64_t latencySamples = 0;
    std::int64_t delaySamples = 0;
    std::int64_t clipRun = 0;
    std::int64_t irLen = 0;
    std::vector<float> ir;

    bool operator== (const PackChannel&) const = default;
};

struct PackStrip
{
    std::int32_t ordinal = 0; // the channel of the same take it acts on
    korvell::blend::StripParams params;

    bool operator== (const PackStrip&) const = default;
};

struct PackMix
{
    std::string name;
    korvell::blend::MasterParams master;
    std::vector<PackStrip> strips;

    bool operator== (const PackMix&) const = default;
};

struct PackTake
{
    std::int32_t number = 0;
    std::optional<std::string> name;
    std::int64_t capturedAt = 0; // Unix milliseconds
    std::string appVersion;
    std::string interface;
    PackRig rig;
    double f1Hz = 0;
    double f2Hz = 0;
    double sweepSeconds = 0;
    double tailSeconds = 0;
    std::int32_t sampleRate = 0;
    std::vector<PackChannel> channels;
    std::vector<PackMix> mixes;

    bool operator== (const PackTake&) const = default;
};

struct PackModel
{
    PackCard card;
    std::vector<PackTake> takes; // ascending take number

    // Stricter than the records' own comparisons, so that nothing that fails to survive a trip
    // through a pack file passes for the same: doubles match by their bits (either zero matches
    // either zero), IR samples byte for byte, texts byte for byte. Never throws.
    bool operator== (const PackModel& other) const noexcept;
};
}
