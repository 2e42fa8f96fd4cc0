/*
 * Checks the arithmetic behind the upkeep, without a window or a device: the meter's steps, the
 * assignment of inputs to places, the pulse of the marks, the recording readout and the retry
 * delay. The meter test carries one state through a series of ticks, so each expectation there
 * depends on the calls before it. The input tests follow a channel from the settings, where it
 * counts from 1, to a place, where it counts from 0 and -1 means none. Places that are left
 * without one can then take a free channel.
 */
#include "app/shell/Upkeep.h"
#include "audio/DeviceRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vesk::upkeep;

TEST (Meter, RisesFastFallsSlowlyAndHoldsItsPeakForOneAndAHalfSeconds)
{
    MeterState meter;
    stepMeter (meter, -20.0f);
    // A rise covers 0.6 of the gap in one tick: from -120 towards -20 that is 60 dB, giving -60.
    EXPECT_NEAR (meter.levelDb, -120.0f + 0.6f * 100.0f, 1e-4);
    EXPECT_FLOAT_EQ (meter.heldDb, -20.0f);
    EXPECT_EQ (meter.ticksSinceHeld, 0);

    const float before = meter.levelDb;
    stepMeter (meter, -100.0f);
    // A fall covers 0.18 of the gap: from -60 towards -100 that is 7.2 dB, giving -67.2.
    EXPECT_NEAR (meter.levelDb, before + 0.18f * (-100.0f - before), 1e-4);

    // Held through 30 more quiet ticks, then falling 0.8 dB a tick.
    for (int tick = 2; tick <= 30; ++tick)
        stepMeter (meter, -100.0f);
    EXPECT_FLOAT_EQ (meter.heldDb, -20.0f);
    // The tick at -100 above was the first quiet one, so the loop ends at 30. With the hold of 1.5
    // seconds that makes 50 ms a tick; the 31st quiet tick is the first to lower the peak.
    EXPECT_EQ (meter.ticksSinceHeld, 30);
    stepMeter (meter, -100.0f);
    EXPECT_FLOAT_EQ (meter.heldDb, -20.8f);
    stepMeter (meter, -100.0f);
    EXPECT_FLOAT_EQ (meter.heldDb, -21.6f);

    // Never below the current level; a louder level takes the peak at once.
    MeterState close { -30.0f, -20.0f, 40 };
    // At 40 ticks the hold is over and the peak would fall to -20.8, but it stops at the incoming
    // -20.5. The limit is the new input and not the smoothed level, which has just reached -24.3.
    stepMeter (close, -20.5f);
    EXPECT_FLOAT_EQ (close.heldDb, -20.5f);
    stepMeter (close, -3.0f);
    EXPECT_FLOAT_EQ (close.heldDb, -3.0f);
    EXPECT_EQ (close.ticksSinceHeld, 0);
}

TEST (Meter, SilenceAndBadPeaksReadAsMinus120)
{
    EXPECT_FLOAT_EQ (peakDb (0.0f), kSilentDb);
    EXPECT_FLOAT_EQ (peakDb (-0.5f), kSilentDb);
    // NaN compares false with everything, so a plain test for "not above zero" written the wrong
    // way round would let it through; infinity counts as a bad peak and not as a loud one.
    EXPECT_FLOAT_EQ (peakDb (std::nanf ("")), kSilentDb);
    EXPECT_FLOAT_EQ (peakDb (INFINITY), kSilentDb);
    EXPECT_NEAR (peakDb (0.5f), -6.0206f, 1e-3);
    EXPECT_FLOAT_EQ (peakDb (1.0f), 0.0f);
}

TEST (PlaceInputs, StoredInputsBecomePlaceInputsAndAnEarlierPlaceKeepsAShared)
{
    using vesk::settings::PlaceInput;
    struct Case
    {
        const char* what;
        std::array<PlaceInput, kPlaces> stored;
        std::array<int, kPlaces> inputs;
        std::array<bool, kPlaces> noInput;
    };
    // In the second case the stored 3 becomes channel 2 for the first place. Room, at index 4,
    // loses it and gets -1, yet its noInput stays false: losing a shared channel is not the same
    // as choosing none.
    const Case cases[] = {
        { "nothing stored", {}, { -1, -1, -1, -1, -1, -1 }, {} },
        { "3 for grille_a and room", { { { true, 3 }, {}, {}, {}, { true, 3 }, {} } }, { 2, -1, -1, -1, -1, -1 }, {} },
        { "0 and below mean no input", { { {}, { true, 0 }, { true, -4 }, {}, {}, {} } },
          { -1, -1, -1, -1, -1, -1 }, { false, true, true, false, false, false } },
        { "each its own", { { { true, 1 }, { true, 2 }, { true, 8 }, {}, {}, { true, 64 } } }, { 0, 1, 7, -1, -1, 63 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto got = placeInputsFrom (c.stored);
        EXPECT_EQ (got.inputs, c.inputs) << c.what;
        EXPECT_EQ (got.noInputChosen, c.noInput) << c.what;
    }
}

TEST (PlaceInputs, ReadFromTheSettingsFile)
{
    juce::PropertySet file;
    // Room is written before grille_a but still loses the shared channel: the order of places
    // decides, not the order of writing.
    file.setValue ("input.room", 3);
    file.setValue ("input.grille_a", 3);
    file.setValue ("input.grille_b", 0);
    std::array<vesk::settings::PlaceInput, kPlaces> stored;
    // The position in this list is the index of the place, so reordering it would shift the
    // expected results.
    const char* ids[] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = vesk::settings::readPlaceInput (file, ids[i]);

    const auto got = placeInputsFrom (stored);
    EXPECT_EQ (got.inputs, (std::array<int, kPlaces> { 2, -1, -1, -1, -1, -1 }));
    EXPECT_TRUE (got.noInputChosen[1]);
    // Still false, so assignFreeInputs may later give room another channel.
    EXPECT_FALSE (got.noInputChosen[4]);
}

TEST (FreeInputs, PlacesWithoutAnInputTakeTheLowestFreeChannelInPlaceOrder)
{
    struct Case
    {
        const char* what;
        std::array<int, kPlaces> inputs;
        std::array<bool, kPlaces> noInput;
        int count;
        std::array<int, kPlaces> expected;
    };
    // In the third case channels 0 and 3 are taken, so the first place gets 1 and the third gets
    // 2; with a count of 4 nothing is left for the last two.
    const Case cases[] = {
        { "no device", { -1, -1, -1, -1, -1, -1 }, {}, 0, { -1, -1, -1, -1, -1, -1 } },
        { "two inputs for six places", { -1, -1, -1, -1, -1, -1 }, {}, 2, { 0, 1, -1, -1, -1, -1 } },
        { "taken channels are skipped", { -1, 0, -1, 3, -1, -1 }, {}, 4, { 1, 0, 2, 3, -1, -1 } },
        { "an explicit no-input stays empty", { -1, -1, -1, -1, -1, -1 }, { true, false, false, false, false, false }, 8,
          { -1, 0, 1, 2, 3, 4 } },
        { "an input beyond the count is kept", { 9, -1, -1, -1, -1, -1 }, {}, 1, { 9, 0, -1, -1, -1, -1 } },
    };
    for (const auto& c : cases)
    {
        // A copy, because assignFreeInputs changes the array in place and the case is const.
        auto inputs = c.inputs;
        assignFreeInputs (inputs, c.noInput, c.count);
        EXPECT_EQ (inputs, c.expected) << c.what;
    }
}

TEST (DeviceInputs, OnlyTheLeadingActiveChannelsAreUsable)
{
    std::array<bool, 64> active {};
    active[0] = active[1] = true;
    EXPECT_EQ (usableInputCount (active, 8), 2);
    active[3] = true;
    // Channel 3 is active but channel 2 is not, and counting stops at the first gap.
    EXPECT_EQ (usableInputCount (active, 8), 2);
    active[0] = false;
    EXPECT_EQ (usableInputCount (active, 8), 0);
    active.fill (true);
    EXPECT_EQ (usableInputCount (active, 5), 5);
    // The count is bounded by the device's channels, 5 above, and by the 64 entries of the array
    // here.
    EXPECT_EQ (usableInputCount (active, 200), 64);
}

TEST (PlaceMarks, PulseTakesOnlyThreeLevelsInACycleOfTwoThirdsOfASecond)
{
    std::set<double> seen;
    // Steps of 7 ms over 2000 ms sample three cycles of 666.7 ms at differing points, so all three
    // levels turn up.
    for (double ms = 0; ms < 2000; ms += 7.0)
    {
        const double v = pulseLevel (ms);
        seen.insert (v);
        EXPECT_DOUBLE_EQ (v, pulseLevel (ms + 2000.0 / 3.0)) << ms;
    }
    EXPECT_EQ (seen, (std::set<double> { 0.0, 0.5, 1.0 }));
    EXPECT_DOUBLE_EQ (pulseLevel (0), 1.0);
    EXPECT_DOUBLE_EQ (pulseLevel (1000.0 / 3.0), 0.0);
    EXPECT_DOUBLE_EQ (pulseLevel (INFINITY), 1.0);
}

TEST (DiRecording, TheReadoutShowsTheRecordedTimeWithOneDecimal)
{
    EXPECT_EQ (recordingReadout (24000, 48000.0), "REC 0.5 s - press Rec again to save.");
    EXPECT_EQ (recordingReadout (0, 96000.0), "REC 0.0 s - press Rec again to save.");
    EXPECT_EQ (recordingReadout (100, 0.0), "REC 100.0 s - press Rec again to save."); // no rate yet: counted as 1 Hz
}

TEST (DeviceRetry, WaitsOneSecondDoublingToThirtySeconds)
{
    // The delay is 1000 ms doubled for each failure after the first: the fifth gives 16000, the
    // sixth would give 32000 and is cut to 30000. The case of 1000 failures would overflow 32 bits
    // if the doubling were not bounded.
    const std::pair<int, std::uint32_t> cases[] = {
        { 1, 1000 }, { 2, 2000 }, { 3, 4000 }, { 4, 8000 }, { 5, 16000 }, { 6, 30000 }, { 16, 30000 }, { 1000, 30000 },
    };
    for (const auto& [failures, waitMs] : cases)
        EXPECT_EQ (vesk::DeviceRule::retryDelayMs (failures), waitMs) << failures;
}
