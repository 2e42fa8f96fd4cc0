#pragma once

#include "export/WholeFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// WAV files of deliverables: the canonical 44-byte header (no fact chunk, no extension) and
// 16-bit PCM, 24-bit PCM or 32-bit float samples. Any thread; keeps no state.
namespace vesk::packexport
{
// The file's bytes; empty when the format or the sizes are refused. Channels are cut to the
// shortest; a sample that is not finite is written as 0.
std::vector<std::uint8_t> encodeWav (const std::vector<std::vector<double>>& channels, unsigned bitsPerSample,
                                     bool isFloat, double rate);

// Written beside the path, synced (Sync::yes) and moved over it; written only when every byte
// reached the file and its close succeeded. A refused encoding creates no file and has no error.
Written writeWav (const std::string& path, const std::vector<std::vector<double>>& channels, unsigned bitsPerSample,
               bool isFloat, double rate, Sync sync = Sync::yes);

// The first min(length, size) samples as mono 24-bit PCM, the last min(n / 8, 64) of them faded
// by half a raised-cosine period down to exactly 0. Fewer than 8 samples write nothing (not written).
Written writeTrimmedIr (const juce::File& file, const std::vector<double>& samples, std::int32_t length, double rate,
                     Sync sync = Sync::yes);

// Mono 32-bit float, unclamped.
Written writeRawWav (const std::string& path, const std::vector<double>& samples, double rate, Sync sync = Sync::yes);
}
