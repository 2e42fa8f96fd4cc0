/*
 * Turns library failures, export leftovers and the current date into wording and a file name for
 * the user. The export and check reasons both ask placeProblemReason first and use its answer
 * unless it is empty; then they go by the failure's kind, leaving kinds without wording here to
 * library::failureReason. The reasons worded here start in lower case and end without a full stop,
 * as they are set into a longer sentence.
 */
#include "app/shell/LibraryWords.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk::librarywords
{
using library::FailureKind;
using library::Mismatch;
using library::PlaceProblem;

namespace
{
// Decodes the bytes as UTF-8, which keeps paths with accents or other scripts readable in the
// message.
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}
}

// An empty result means that the place is not the problem, and both callers rely on it to move on
// to the failure's kind. A place code without a case here therefore ends up worded by its kind.
juce::String placeProblemReason (const library::Failure& failure, bool forExport)
{
    switch (failure.placeCode)
    {
        case PlaceProblem::journalBeside:
            // An export can simply go to another name. A library to be opened has no such way out,
            // so that text says how to finish the write and warns against deleting the journal.
            return forExport ? tr ("a journal lies beside that file (a write there is under way, or was cut short) - choose another name")
                             : tr ("a journal lies beside it (a write there is under way, or was cut short): open it once in Halcyra "
                                   "on the computer that was writing it, and do not delete the journal");
        case PlaceProblem::lockFolderUnwritable:
            // For this code the failure's detail is shown as the folder.
            return korvell::appkit::i18n::fill (tr ("the folder for the app's lock files cannot be written ({folder})"),
                                                { { "folder", utf8 (failure.detail) } });
        case PlaceProblem::cannotLock: return tr ("this volume cannot lock files");
        case PlaceProblem::cannotTellFilesApart:
            return tr ("this volume cannot tell its files apart, so the app cannot check that it stays the same file");
        case PlaceProblem::journalRefused:
            return tr ("the write cut short could not be rolled back: the journal beside it would not leave a sound library, "
                       "so the file and its journal were left as they were");
        case PlaceProblem::journalUnchecked:
            return tr ("the check of the write cut short was stopped: nothing was changed, and the next start checks it again");
        case PlaceProblem::journalChanged:
            return tr ("the file or its journal changed while the write cut short was checked (another program may be writing "
                       "to them): nothing was rolled back, and the next start checks it again");
        case PlaceProblem::changedInRollBack:
            return tr ("the file changed while the write cut short was rolled back (another program may be writing to it), "
                       "so it was not opened: the next start checks it again");
        case PlaceProblem::none:
        default: return {};
    }
}

juce::String exportFailureReason (const library::Failure& failure)
{
    // The place is more specific than the kind and wins over it: journalBeside together with
    // nameTaken gives the journal text.
    if (auto place = placeProblemReason (failure, true); place.isNotEmpty())
        return place;
    switch (failure.kind)
    {
        case FailureKind::inUse: return tr ("it is the library in use - choose another name");
        case FailureKind::nameTaken: return tr ("a file with that name is already there - choose another name");
        default: return library::failureReason (failure.kind);
    }
}

juce::String checkFailureReason (const library::Failure& failure)
{
    if (auto place = placeProblemReason (failure, false); place.isNotEmpty())
        return place;
    switch (failure.kind)
    {
        case FailureKind::gone: return tr ("the file is not there (its drive may be unplugged, or it was moved or renamed)");
        case FailureKind::inUse: return tr ("it is the library in use");
        case FailureKind::mismatch:
            // The sub-code is read for a mismatch only; one not listed gets the general wording
            // for the kind.
            switch (failure.subCode)
            {
                case Mismatch::notALibrary: return tr ("the file is not a Halcyra library");
                case Mismatch::newerApp: return tr ("a newer version of the app made it");
                case Mismatch::changedMigration:
                    return korvell::appkit::i18n::fill (
                        tr ("it was made with an earlier draft of this app's database layout (migration {n} changed)"),
                        { { "n", juce::String (failure.migrationStep) } });
                case Mismatch::storageSettings: return tr ("the file was made with other storage settings");
                default: return library::failureReason (failure.kind);
            }
        default: return library::failureReason (failure.kind);
    }
}

juce::String leftoverNotes (const library::transfer::ExportReport& report, const juce::String& separator)
{
    // The separator goes before each note, the first included, so the result can be appended
    // straight to another text. With nothing left over it is empty, and no stray separator
    // appears.
    juce::String notes;
    for (const auto& path : report.partialsLeft)
        notes << separator << korvell::appkit::i18n::fill (tr ("A partial copy is left at {file}: it may be deleted."),
                                                           { { "file", utf8 (path) } });
    // Worded apart from the partial copies above because this file is not the export's own, so the
    // user is not told that it may be deleted.
    for (const auto& path : report.otherFiles)
        notes << separator << korvell::appkit::i18n::fill (
            tr ("Another file now stands at {file}, where a partial copy was: it was left alone."), { { "file", utf8 (path) } });
    return notes;
}

juce::String exportFileName (const juce::Time& now)
{
    // Year first and zero-padded, so the names sort by day. The time is not in the name: two
    // exports on one day get the same one.
    return "Halcyra " + now.formatted ("%Y-%m-%d") + ".cablibrary";
}
}
