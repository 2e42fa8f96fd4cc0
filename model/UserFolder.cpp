/*
 * Only an existing directory is accepted; a plain file at that place also yields home.
 */
#include "model/UserFolder.h"

namespace vesk
{
juce::File userFolder (juce::File::SpecialLocationType kind)
{
    const auto folder = juce::File::getSpecialLocation (kind);
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
}
