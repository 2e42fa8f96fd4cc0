#pragma once

#include "audio/DiClip.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// The three factory DI riffs that ship beside the application as FLAC files and are decoded once
// at start. Message thread; allocates.
namespace vesk::riffs
{
struct FactoryRiff
{
    const char* id;   // also the name the DI picker shows
    const char* file; // in the resources folder
};

inline constexpr std::array<FactoryRiff, 3> kFactoryRiffs { {
    { "quibs-hard-day", "quibs.flac" },
    { "deep-space", "space.flac" },
    { "eleven-light-years", "eleven.flac" },
} };

// A decoded riff: its first channel and its rate; empty when the file is refused.
struct Riff
{
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// The whole FLAC file in memory. Empty bytes, a stream that is not FLAC, 0 or more than 8
// channels, no rate, or 0 or more than 23,040,000 frames give an empty riff.
Riff decodeRiff (const juce::MemoryBlock& bytes);

// The named file inside folder, whole; an empty block when it is missing or cannot be read.
juce::MemoryBlock readResource (const juce::File& folder, const std::string& fileName);

// The application's resources folder: on Linux the folder "Resources" beside the executable,
// which the build fills (a macOS bundle keeps it in "Contents/Resources").
juce::File resourcesFolder();

// readResource in the resources folder.
juce::MemoryBlock bytesOf (const std::string& fileName);

// The factory riffs that decode to at least one sample, in table order, each a clip named by its
// id with its rate and sample id 0; read names a file and returns its bytes.
std::vector<DiClip> factoryClips (const std::function<juce::MemoryBlock (const std::string&)>& read);
}
