#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::library
{
// Why a library call failed. The kind alone decides the sentence the user reads.
enum class FailureKind : std::int32_t
{
    busy = 0,
    gone = 1,
    invalid = 2,
    rule = 3,
    nameTaken = 4,
    inUse = 5,
    damaged = 6,
    io = 7,
    mismatch = 8,
    locked = 9,
    permission = 10,
    wrongThread = 11,
    internal = 12,
    exporting = 13,
};

// Why a file does not suit this version of the application (the sub-code of a mismatch).
enum class Mismatch : std::int32_t
{
    none = 0,
    notALibrary = 1,
    newerApp = 2,
    changedMigration = 3,
    storageSettings = 4,
    schema = 5,
};

// What about a library file's place (its folder, its volume, a file beside it) stands in the way.
enum class PlaceProblem : std::int32_t
{
    none = 0,
    journalBeside = 1,
    lockFolderUnwritable = 2,
    cannotLock = 3,
    cannotTellFilesApart = 4,
    // The journal beside it would not leave a sound library: it was not rolled back.
    journalRefused = 5,
    // The check of the journal beside it was stopped before it was rolled back.
    journalUnchecked = 6,
    // The file or its journal changed once the rollback was rehearsed: nothing was rolled back.
    journalChanged = 7,
    // Once rolled back, the file did not hold what the rehearsal had checked.
    changedInRollBack = 8,
};

struct Failure
{
    FailureKind kind = FailureKind::internal;
    std::string message; // the call's action text, ": " and the reason
    std::string detail;  // technical text for the log; empty when there is none
    std::int32_t sqliteCode = 0;
    Mismatch subCode = Mismatch::none;
    std::int32_t migrationStep = 0;
    PlaceProblem placeCode = PlaceProblem::none;
};

// The sentence of a kind; 11, 12 and any value outside 0 to 13 read "an error in the program".
juce::String failureReason (FailureKind kind);

// What the user reads: action, ": ", the kind's sentence and ".".
juce::String failureSentence (const juce::String& action, const Failure& failure);

// A failure whose message is action + ": " + reason; every code is 0 unless set afterwards.
Failure failureOf (FailureKind kind, std::string_view action, std::string_view reason, std::string detail = {});

// The same failure with action + ": " in front of its message.
Failure withAction (std::string_view action, Failure failure);
}

namespace vesk::library::detail
{
// What an operation throws when a precondition fails. Deliberately not a std::exception, so a
// handler for standard exceptions never swallows it.
struct Refusal
{
    FailureKind kind = FailureKind::internal;
    std::string message;
    std::string detail;
    std::int32_t sqliteCode = 0;
    Mismatch subCode = Mismatch::none;
    std::int32_t migrationStep = 0;
    PlaceProblem placeCode = PlaceProblem::none;
};

[[noreturn]] void refuse (FailureKind kind, std::string message);

// Only inside a catch block: rethrows the exception in flight to classify it.
Failure failureFromException (std::string_view what);

// The reason of an SQLite constraint failure from its extended code and SQLite's own message.
std::string constraintReason (int code, std::string_view sqliteText);

// The part of a store error's text that SQLite wrote: everything after the last "): ".
std::string sqliteMessage (std::string_view storeErrorText);
}
