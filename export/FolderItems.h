#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vesk
{
// Whether a folder entry of that name counts against an empty export folder: the file managers'
// own leftovers (names beginning with ".", Thumbs.db, ehthumbs.db, desktop.ini, "Icon\r") do not.
bool countsAsItem (const std::string& name);

// The folder's direct entries that count, hidden ones included, links followed.
int countFolderItems (const juce::File& folder);

// Makes the export folder when it does not exist yet and its parent folder does: a name typed
// in the folder picker is a new folder. Empty when the folder is there, else what stands in the
// way, in the user's words. Message thread.
juce::String makeExportFolder (const juce::File& folder);
}
