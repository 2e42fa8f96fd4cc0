#pragma once

#include "export/PackOpen.h"
#include "persist/Failure.h"

#include <juce_core/juce_core.h>

#include <string>

// The user's words for how an opening ended, and its log lines. Any thread.
namespace vesk::packopen
{
// Empty for an opened pack; else the words after "The pack was not opened: ".
juce::String whyText (int stage, const pack::Refusal& refusal);
// "pack: {file} not opened: {detail}".
std::string notOpenedLine (const Outcome& outcome);
// "pack: {file} not taken: {sentence} [{detail}]".
std::string notTakenLine (const Outcome& outcome, const library::Failure& failure);
}
