#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::testing
{
// What a command printed on its standard output; the arguments reach it without a shell.
std::string outputOf (const juce::StringArray& command);

// Info-ZIP's readers take the zip's entry names back byte for byte, in this order: as unzip -Z1
// lists them, as zipinfo shows them (every entry made on Unix, a regular file) and as unzip makes
// the files under into, which must not exist yet.
void expectZipNames (const juce::File& zip, const std::vector<std::string>& names, const juce::File& into);

// The samples of a mono 24-bit PCM file with the canonical 44-byte header.
std::vector<std::int32_t> samples24 (const juce::File& file);

// The export of a take of two microphones at 2048 samples and 500 ms, 44.1, 48 and 96 kHz, per
// microphone and mixed: 18 files, three in every rate and length folder, each read back by soxi
// and sndfile-info as mono 24-bit PCM at its rate and length, each ending on a silent sample,
// the mix peaking at 0.98 of full scale at the take's own rate and, at the others, matching sox's
// conversion of that mix.
void expectDeliverableTree (const juce::File& folder, int takeRate);
}
