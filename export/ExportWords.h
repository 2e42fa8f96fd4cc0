#pragma once

#include "export/DeliverableTally.h"
#include "export/RigCheck.h"

#include <juce_core/juce_core.h>

namespace vesk
{
// What the export state of a deliverable kind is decided from.
struct ExportStateInputs
{
    bool takeIdentified = false; // a library is open and the take in view is one of the session's
    bool heldBack = false;       // the take in view has a held-back reason
    bool nothingLoaded = false;  // the take in view has no IRs loaded
    bool noTakes = false;        // no session is open, or it has no takes
    int capturedTakes = 0;       // the session's takes that are not IR mixes
};

// The deliverable kinds of the Export page.
enum ExportKind : int
{
    irFiles = 0,
    bundle = 1,
    pack = 2,
};

// 0 ready; 1 nothing captured; 2 nothing to bundle; 3 the take in view is held back or cannot be
// identified; 4 no captured take for a pack. Every other kind is ready.
unsigned exportState (int kind, const ExportStateInputs& in);

// Why a check holds its take back, in sentences joined by "; ".
juce::String rigCheckWords (const RigCheck& check);

// "{take}: {why}".
juce::String heldBackLine (const juce::String& takeLabel, const RigCheck& check);

// Why a file could not be written, in the user's words, from the system's error number: "the folder
// is read-only", "permission denied", "the disk is full", else the system's own text; empty for 0.
juce::String writeReason (int error);

// The first problem of a tally as one line, with the system's reason when it has one; empty when
// there is none.
juce::String tallyProblem (const DeliverableTally& tally);

// The status line after a take export into folder, and whether the reveal button may show it.
// readFailure is the sentence of a read that ended the export before any file (counted as one
// file not made): it names the problem when the tally lists none, so the count says why.
struct ExportOutcome
{
    juce::String line;
    bool reveal = false;
};
ExportOutcome exportOutcome (const DeliverableTally& tally, const juce::String& folder, const juce::String& readFailure);

// The reveal button's caption, naming the file manager as users of this system know it: "Show in
// Finder" on macOS, "Show in folder" elsewhere.
juce::String revealCaption();

// The text of the box that refuses a folder holding items.
juce::String fullFolderText (const juce::String& folder, int items);

// The Export page's readiness: how many takes are held back and which required fields the
// cabinet form leaves unstated (their words), one line each, or that everything is ready.
juce::String readinessText (int heldBack, const juce::StringArray& unstatedFields);

// The words of the fields, joined by ", ".
juce::String fieldWords (const std::vector<int>& fields);
}
