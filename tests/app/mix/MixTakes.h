/*
 * Fills the main component's library with takes and mixes and reads them back, so page tests start
 * from stored data without capturing anything. addTake creates the take and its channels, addMix
 * needs that take's id, stored returns the mixes kept for it and open shows it on the page. The
 * inserts and reads of stored records run inside guard, and a failure there is recorded while the
 * caller carries on.
 */
#pragma once

#include "tests/app/shell/MainFixture.h"

#include "persist/MixSave.h"
#include "persist/RigQueries.h"
#include "persist/TakeInserters.h"
#include "persist/TakeReads.h"
#include "tests/support/Signals.h"

#include <string_view>
#include <vector>

// Takes and mixes for the Mix page's tests, written straight into the main component's library.
namespace mixtakes
{
using namespace vesk::library;
using Probe = CaptureComponentProbe;

// addTake picks one name per IR by index, so a take can have at most four channels.
constexpr const char* kSlots[] { "grille_a", "grille_b", "grille_c", "grille_d" };

// A decaying IR that starts after `delay` samples, with a gain (negative flips it).
inline std::vector<float> irAt (std::size_t delay, float gain, std::size_t length = 3000)
{
    const auto body = testsignals::decayingNoise (2000, 7, 0.8f, 200.0f);
    std::vector<float> ir (length, 0.0f);
    // Stops at whichever end comes first: with a length of 3000 and a delay of 2500, no more than
    // 500 samples of the body fit. Samples before the delay stay 0.
    for (std::size_t i = 0; i < body.size() && delay + i < length; ++i)
        ir[delay + i] = body[i] * gain;
    return ir;
}

struct Made
{
    Id<TakeTag> take;
    std::vector<Id<ChannelTag>> channels;
};

// A captured take of the session in view at 48 kHz, one grille microphone per IR.
inline Made addTake (CaptureComponent& main, const std::vector<std::vector<float>>& irs)
{
    auto& lib = Probe::library (main);
    Made made;
    const auto session = Probe::currentSession (main)->id;
    auto done = lib.guard ("test take", [&]
    {
        // Numbers start at 1: with two takes in the session the new one gets 3.
        const auto number = static_cast<std::int32_t> (readTakes (lib, session).size()) + 1;
        made.take = insertTake (lib, session, number, std::nullopt, "capture", 1700000000000, "v0.4.0", std::string ("Test"), std::nullopt);
        for (std::size_t i = 0; i < irs.size(); ++i)
        {
            ChannelPlacement placement;
            placement.radiusMm = 30.0 + 10.0 * static_cast<double> (i);
            placement.aimDeg = 0.0;
            placement.angleDeg = 90.0;
            placement.distanceMm = 20.0;
            placement.distanceUnit = std::string ("cm");
            const auto channel = insertTakeChannel (lib, made.take, static_cast<std::int32_t> (i) + 1, std::string (kSlots[i]),
                                                    static_cast<std::int32_t> (i) + 1, std::nullopt, placement);
            insertChannelAudio (lib, channel, "ir", 48000, irs[i]);
            made.channels.push_back (channel);
        }
    });
    // The message is built only when the check fails, so failure() isn't called on success.
    // ASSERT_TRUE can't be used in a function that returns a value.
    EXPECT_TRUE (done) << done.failure().message;
    return made;
}

inline Id<MixTag> addMix (CaptureComponent& main, Id<TakeTag> take, std::string_view name, bool fromPack,
                          const std::vector<ChannelStrip>& strips, const korvell::blend::MasterParams& master = {})
{
    auto& lib = Probe::library (main);
    auto done = lib.guard ("test mix", [&]
    {
        const auto mix = insertMix (lib, take, name, fromPack);
        for (const auto& strip : strips)
            insertMixStrip (lib, mix, take, strip);
        insertMixMaster (lib, mix, master);
        return mix;
    });
    EXPECT_TRUE (done) << done.failure().message;
    return done ? done.value() : Id<MixTag> {};
}

inline std::vector<Mix> stored (CaptureComponent& main, Id<TakeTag> take)
{
    auto& lib = Probe::library (main);
    auto read = lib.guard ("read", [&] { return readMixes (lib, take); });
    EXPECT_TRUE (read) << read.failure().message;
    return read ? read.value() : std::vector<Mix> {};
}

// Opens the take as the take chooser does.
inline void open (CaptureComponent& main, Id<TakeTag> take)
{
    // loadTake wants a position in the list, not an id, so the list is loaded first and searched.
    // An id that isn't in it opens nothing.
    main.loadTakeList (take, true);
    const auto& takes = Probe::takes (main);
    for (std::size_t i = 0; i < takes.size(); ++i)
        if (takes[i].id == take)
            main.loadTake (static_cast<int> (i));
}
}
