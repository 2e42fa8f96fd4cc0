#pragma once

#include "persist/Failure.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>

// What the start-up library fault box says and offers. No window. Message thread.
namespace vesk::libraryfault
{
// "The library could not be opened: {why}." and the file, the reason worded as a failed switch
// words it, with its advice.
juce::String text (const library::Failure& fault, const std::string& faultPath);

// For a fault the read of the library in use found once it was open (its writes are held then):
// what was found, with the reason worded as above, what the user may do, and the file.
juce::String foundText (const library::Failure& fault, const std::string& faultPath);

// Whether the path is the default library: the same file, whatever the spelling.
bool isDefaultLibrary (const std::string& path, const std::filesystem::path& defaultLibrary);

// "Use the default library" is offered unless the file that failed is the default library (the
// same file, whatever the spelling) or another instance holds the library's lock.
bool offersDefault (const library::Failure& fault, const std::string& faultPath, const std::filesystem::path& defaultLibrary);
}
