#pragma once

#include "model/Settings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The rules of the main component's 20 Hz upkeep that need no window, no device and no library.
// Message thread (they keep no state of their own).
namespace vesk::upkeep
{
inline constexpr int kPlaces = 6;
inline constexpr float kSilentDb = -120.0f;
inline constexpr int kMaxInputs = 64; // the engine meters at most 64 inputs

// One place's level meter, in dB.
struct MeterState
{
    float levelDb = kSilentDb; // smoothed level
    float heldDb = kSilentDb;  // held peak
    int ticksSinceHeld = 0;
};

// 20·log10 of a linear peak, never below kSilentDb, which silence (0 or less, or not finite) reads.
float peakDb (float linearPeak);

// One tick: the level rises fast and falls slowly; a peak is held for 1.5 s, then falls 0.8 dB a
// tick, never below the current level.
void stepMeter (MeterState& meter, float levelDb);

// Gives every place without an input and without an explicit "no input" the lowest free channel
// of 0..count-1, in place order; a place for which none is free keeps -1.
void assignFreeInputs (std::array<int, kPlaces>& inputs, const std::array<bool, kPlaces>& noInputChosen, int count);

struct PlaceInputs
{
    std::array<int, kPlaces> inputs {};          // -1: none
    std::array<bool, kPlaces> noInputChosen {};  // the settings say "no input" explicitly
};

// The remembered inputs (counted from 1) as place inputs (from 0): a stored 0 or less is an
// explicit "no input"; an input an earlier place already has is dropped.
PlaceInputs placeInputsFrom (const std::array<settings::PlaceInput, kPlaces>& stored);

// The place marks' pulse at the given high-resolution time: 0, 0.5 or 1, a cycle of 2/3 s.
double pulseLevel (double milliseconds);

// The Mix page's line while a dry recording goes on: the recorded time, one decimal.
juce::String recordingReadout (std::int32_t recordedSamples, double deviceRateHz);

// The number of leading active input channels (0, 1, ... while active), at most `names` and kMaxInputs.
int usableInputCount (const std::array<bool, kMaxInputs>& active, int names);
}
