#pragma once

#include "persist/CapturedTake.h"
#include "persist/Library.h"
#include "persist/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::library::testing
{
// A captured take as the Capture page saves it: a complete rig, one grille microphone of factory
// model n per channel (2 cm distance), measurements, raw and IR audio, and its mix "Main". The
// IRs are decaying tones of `frames` samples.
struct WrittenTake
{
    Id<TakeTag> id;
    std::int32_t number = 0;
    std::vector<Id<ChannelTag>> channels;
    Id<MixTag> mainMix;
};

WrittenTake writeCapturedTake (Library& library, Id<SessionTag> session, int mics, int rate = 48000, int frames = 4800);

// Points every overflow page that holds the middle of the first saved IR's samples (its raw
// recording holds the same) at a page past the end of the closed library file: the take's tree
// reads as sound, its bytes do not read back.
void breakSamplePages (const std::string& path);

// How bendSampleChain changes the overflow chains that hold the first saved IR's samples (its raw
// recording holds the same): a page in the middle points back at the page before it (the samples
// then read back changed, without an error), the last page points back at an earlier one, or the
// last page's next-page field names a page past the end of the file.
enum class Bend { loopInTheMiddle, lastPointsBack, lastPastTheEnd };

// Bends those chains of the closed library file as asked; every other byte stays.
void bendSampleChain (const std::string& path, Bend bend);

// The row writeCapturedTake saves; its audio lives in irs, which it fills anew.
CapturedTake capturedRow (std::vector<std::vector<float>>& irs, int mics, int rate = 48000, int frames = 4800);
}
