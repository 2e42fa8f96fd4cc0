#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The user's folder of this kind as the desktop names it (the XDG user folders on Linux) when it
// exists, otherwise the home folder. Choosers start there, so they never open on a folder that is
// not there with its name typed in as a file name, and nothing of ours creates such a folder.
juce::File userFolder (juce::File::SpecialLocationType kind);
}
