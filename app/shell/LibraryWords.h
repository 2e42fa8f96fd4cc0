#pragma once

#include "persist/Failure.h"
#include "persist/LibraryCopy.h"

#include <juce_core/juce_core.h>

// What the library copy and the switch tell the user about a refused file. No window.
namespace vesk::librarywords
{
// Why nothing that writes to the library starts while a copy of it is being written.
inline constexpr const char* kExportRuns = "The library is being exported: wait for it to finish, or cancel it.";

// The sentence of a failure's place problem; empty when it has none. forExport words a journal
// beside the target as a reason to choose another name.
juce::String placeProblemReason (const library::Failure& failure, bool forExport);

// Why a copy of the library was not written.
juce::String exportFailureReason (const library::Failure& failure);

// Why a chosen library was not opened.
juce::String checkFailureReason (const library::Failure& failure);

// The partial copies the export could not remove and the files it found in their place, each
// after the separator.
juce::String leftoverNotes (const library::transfer::ExportReport& report, const juce::String& separator);

// "Halcyra {YYYY-MM-DD}.cablibrary" for the local date of the time.
juce::String exportFileName (const juce::Time& now);
}
