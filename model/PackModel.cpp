/*
 * Compares two whole packs field by field, stopping at the first difference. PackModel::operator==
 * takes the card and then the takes, and each take leads down through its rig, channels and mixes
 * to the strips. Overloads of same let one sequence template serve every level, and doubles end at
 * the bitwise overload. The member lists are written out by hand, so a field added to a record
 * must be added here too, or differences in it pass unseen.
 */
#include "model/PackModel.h"

#include <bit>
#include <cstring>

namespace vesk
{
namespace
{
// sameSequence needs these declared ahead of it: argument-dependent lookup searches vesk but not
// the unnamed namespace inside it, so overloads defined further down would not be found.
bool same (const PackStrip& a, const PackStrip& b) noexcept;
bool same (const PackChannel& a, const PackChannel& b) noexcept;
bool same (const PackMix& a, const PackMix& b) noexcept;
bool same (const PackTake& a, const PackTake& b) noexcept;

// The same length and every element the same as its twin at the same position.
template <typename Record>
bool sameSequence (const std::vector<Record>& a, const std::vector<Record>& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! same (a[i], b[i]))
            return false;
    return true;
}

// Equal bits make a NaN match the same NaN, which == would deny. The second test lets 0.0 match
// -0.0, whose bits differ.
bool same (double a, double b) noexcept
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b) || (a == 0.0 && b == 0.0);
}

bool same (const std::optional<double>& a, const std::optional<double>& b) noexcept
{
    if (a.has_value() != b.has_value())
        return false;
    // Both sides agree on presence by now, so an empty a means b is empty too and neither is
    // dereferenced.
    return ! a || same (*a, *b);
}

bool same (const korvell::blend::FilterParams& a, const korvell::blend::FilterParams& b) noexcept
{
    // A filter that is off is still compared in full, cut-off and slope included.
    return a.on == b.on && same (a.hz, b.hz) && a.slopeDb == b.slopeDb;
}

bool same (const korvell::blend::MasterParams& a, const korvell::blend::MasterParams& b) noexcept
{
    return same (a.gainDb, b.gainDb) && same (a.hpf, b.hpf) && same (a.lpf, b.lpf);
}

bool same (const PackStrip& a, const PackStrip& b) noexcept
{
    const auto& x = a.params;
    const auto& y = b.params;
    return a.ordinal == b.ordinal && same (x.gainDb, y.gainDb) && same (x.phaseDeg, y.phaseDeg)
           && same (x.shiftMs, y.shiftMs) && x.solo == y.solo && x.mute == y.mute && same (x.hpf, y.hpf)
           && same (x.lpf, y.lpf);
}

// -0.0f and +0.0f differ here: a sample is its bits.
bool sameSamples (const std::vector<float>& a, const std::vector<float>& b) noexcept
{
    // memcmp must not be given a null pointer even for zero bytes, and an empty vector's data()
    // may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
}

bool same (const PackChannel& a, const PackChannel& b) noexcept
{
    return a.ordinal == b.ordinal && a.slot == b.slot && a.micModel == b.micModel && same (a.radiusMm, b.radiusMm)
           && same (a.angleDeg, b.angleDeg) && same (a.aimDeg, b.aimDeg) && same (a.distanceMm, b.distanceMm)
           && a.unit == b.unit && a.inputChannel == b.inputChannel && same (a.gatePeakDbfs, b.gatePeakDbfs)
           && same (a.gateSnr, b.gateSnr) && same (a.snrDb, b.snrDb) && a.latencySamples == b.latencySamples
           && a.delaySamples == b.delaySamples && a.clipRun == b.clipRun && a.irLen == b.irLen
           && sameSamples (a.ir, b.ir);
}

bool same (const PackMix& a, const PackMix& b) noexcept
{
    return a.name == b.name && same (a.master, b.master) && sameSequence (a.strips, b.strips);
}

bool same (const PackRig& a, const PackRig& b) noexcept
{
    return a.instrument == b.instrument && a.enclosure == b.enclosure && a.cabModel == b.cabModel
           && a.speakerModel == b.speakerModel && a.ampModel == b.ampModel && a.ampType == b.ampType
           && a.cabBack == b.cabBack && a.roomKind == b.roomKind && a.speakerCount == b.speakerCount
           && same (a.speakerSizeIn, b.speakerSizeIn) && a.hasTweeter == b.hasTweeter;
}

bool same (const PackTake& a, const PackTake& b) noexcept
{
    // The cheap fields and both counts come first, so takes that differ there are told apart
    // before any IR is read.
    if (a.number != b.number || a.name != b.name || a.capturedAt != b.capturedAt || a.appVersion != b.appVersion
        || a.interface != b.interface || a.sampleRate != b.sampleRate || ! same (a.rig, b.rig)
        || ! same (a.f1Hz, b.f1Hz) || ! same (a.f2Hz, b.f2Hz) || ! same (a.sweepSeconds, b.sweepSeconds)
        || ! same (a.tailSeconds, b.tailSeconds) || a.channels.size() != b.channels.size()
        || a.mixes.size() != b.mixes.size())
        return false;
    return sameSequence (a.channels, b.channels) && sameSequence (a.mixes, b.mixes);
}

bool same (const PackCard& a, const PackCard& b) noexcept
{
    return a.uid == b.uid && a.revision == b.revision && a.title == b.title && a.author == b.author
           && a.unit == b.unit && a.licence == b.licence && a.credits == b.credits && a.notes == b.notes
           && a.madeWithVersion == b.madeWithVersion && a.madeAt == b.madeAt;
}
}

bool PackModel::operator== (const PackModel& other) const noexcept
{
    return same (card, other.card) && sameSequence (takes, other.takes);
}
}
