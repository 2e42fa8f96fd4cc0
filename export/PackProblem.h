#pragma once

#include "export/RigCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What keeps a pack from being saved, and its sentence. Message thread.
namespace vesk::packexport
{
// The card fields as the dialog holds them.
struct CardText
{
    std::string title;  // trimmed
    std::string author; // trimmed
    std::string licence; // as typed; empty when blank
    std::optional<std::string> credits; // as typed; absent when blank
    std::optional<std::string> notes;
};

struct Problem
{
    enum class Kind : std::int32_t
    {
        title,
        author,
        licence,
        noTake,
        noRate,
        noLength,
        capturing,
        fromPack,
        unreadable,
        rig,
        noModel,
        noDistance,
        noMic,
        noMix,
        heardLeftOut,
        doubledPath,
    };

    Kind kind = Kind::title;
    std::int32_t takeNumber = 0; // 0: the whole pack
    std::vector<std::int32_t> mics; // ordinals, channel order
    std::string mixName;
    std::string path;
    RigCheck rigCheck;
};

// Whether a licence text passes: some byte other than a space, well-formed UTF-8 without NUL,
// at most 20000 characters.
bool licenceFits (const std::string& licence);

// The problem's sentence; takeLabel stands for {take}. A rig problem reads as the export gate's
// held-back line.
juce::String problemText (const Problem& problem, const juce::String& takeLabel, const CardText& card);

// Fills {take}, {mics} (joined by ", "), {mix} and {path}.
juce::String fillProblem (const juce::String& pattern, const juce::String& takeLabel,
                          const std::vector<std::int32_t>& mics, const Problem& problem);
}
