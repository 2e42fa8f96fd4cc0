/*
 * Checks, word for word, the sentences that librarywords builds when a library cannot be exported
 * or opened. One table feeds the same Failure to the export wording and to the opening wording, so
 * that the two can be compared row by row. A second test covers the notes about files an export
 * left behind and the file name proposed for an export. The failures, the report and its paths are
 * plain values made up in memory.
 */
#include "app/shell/LibraryWords.h"

#include <gtest/gtest.h>

using vesk::library::Failure;
using vesk::library::FailureKind;
using vesk::library::Mismatch;
using vesk::library::PlaceProblem;

namespace
{
// The defaults stand for no place problem and no mismatch, so a row names just the codes it is
// about. The message is the same in each row and appears in none of the expected texts: the
// wording has to come from the codes.
Failure failure (FailureKind kind, PlaceProblem place = PlaceProblem::none, Mismatch sub = Mismatch::none, std::string detail = {})
{
    Failure f { kind, "The library was not exported: x", std::move (detail) };
    f.placeCode = place;
    f.subCode = sub;
    // The step is set on each failure, but just one expected text quotes it: the opening text for
    // changedMigration, with "(migration 7 changed)".
    f.migrationStep = 7;
    return f;
}
}

TEST (LibraryWords, APlaceProblemSpeaksFirstThenTheKind)
{
    using namespace vesk::librarywords;
    // The two texts may differ for one failure: on export the advice is to choose another name, on
    // opening it is about the file itself.
    struct Case { const char* what; Failure f; const char* forExport; const char* forOpening; };
    const Case cases[] = {
        { "journal", failure (FailureKind::busy, PlaceProblem::journalBeside),
          "a journal lies beside that file (a write there is under way, or was cut short) - choose another name",
          "a journal lies beside it (a write there is under way, or was cut short): open it once in Halcyra on the computer "
          "that was writing it, and do not delete the journal" },
        { "lock folder", failure (FailureKind::io, PlaceProblem::lockFolderUnwritable, Mismatch::none, "/x/locks"),
          "the folder for the app's lock files cannot be written (/x/locks)", "the folder for the app's lock files cannot be written (/x/locks)" },
        { "changed once rehearsed", failure (FailureKind::io, PlaceProblem::journalChanged),
          "the file or its journal changed while the write cut short was checked (another program may be writing to them): "
          "nothing was rolled back, and the next start checks it again",
          "the file or its journal changed while the write cut short was checked (another program may be writing to them): "
          "nothing was rolled back, and the next start checks it again" },
        { "changed in the rollback", failure (FailureKind::io, PlaceProblem::changedInRollBack),
          "the file changed while the write cut short was rolled back (another program may be writing to it), so it was not "
          "opened: the next start checks it again",
          "the file changed while the write cut short was rolled back (another program may be writing to it), so it was not "
          "opened: the next start checks it again" },
        { "in use", failure (FailureKind::inUse), "it is the library in use - choose another name", "it is the library in use" },
        { "name taken", failure (FailureKind::nameTaken), "a file with that name is already there - choose another name", "the name is taken" },
        { "gone", failure (FailureKind::gone), "it is no longer in the library",
          "the file is not there (its drive may be unplugged, or it was moved or renamed)" },
        { "changed migration", failure (FailureKind::mismatch, PlaceProblem::none, Mismatch::changedMigration),
          "the file does not match this version of the app",
          "it was made with an earlier draft of this app's database layout (migration 7 changed)" },
        { "not a library", failure (FailureKind::mismatch, PlaceProblem::none, Mismatch::notALibrary),
          "the file does not match this version of the app", "the file is not a Halcyra library" },
    };
    for (const auto& c : cases)
    {
        // Both checks are EXPECT and print the row's name, so one wrong text does not hide the
        // rows after it.
        EXPECT_EQ (exportFailureReason (c.f), juce::String::fromUTF8 (c.forExport)) << c.what;
        EXPECT_EQ (checkFailureReason (c.f), juce::String::fromUTF8 (c.forOpening)) << c.what;
    }
}

TEST (LibraryWords, LeftoversAndTheProposedName)
{
    vesk::library::transfer::ExportReport report;
    // With nothing left over the result is empty: the separator is not added on its own.
    EXPECT_EQ (vesk::librarywords::leftoverNotes (report, " "), "");
    report.partialsLeft = { "/a.partial" };
    report.otherFiles = { "/b.partial-2" };
    // The separator goes before each note, the first one included, so the result can be appended
    // straight to a message.
    EXPECT_EQ (vesk::librarywords::leftoverNotes (report, "\n\n"),
               "\n\nA partial copy is left at /a.partial: it may be deleted."
               "\n\nAnother file now stands at /b.partial-2, where a partial copy was: it was left alone.");
    // juce::Time counts months from 0, so (2026, 0, 5) becomes 2026-01-05. Its fields are local
    // time, and a minute before midnight must still give the 5th.
    EXPECT_EQ (vesk::librarywords::exportFileName (juce::Time (2026, 0, 5, 23, 59)), "Halcyra 2026-01-05.cablibrary");
}
