/*
 * Turns the findings of an export, a rig check and the cabinet form into sentences for the user,
 * and works out the state number of a deliverable kind. Each function works from its arguments
 * alone and keeps nothing between calls, so they may be called in any order. They build on one
 * another: a rig check's words go into the held-back line, and an error number's reason goes into
 * the tally's problem, which ends up in the outcome line. Templates pass through tr first and fill
 * second, so the names in braces must stay the same in both places.
 */
#include "export/ExportWords.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"
#include "persist/Failure.h"

#include <cerrno>
#include <cstring>

namespace vesk
{
using korvell::appkit::i18n::fill;

unsigned exportState (int kind, const ExportStateInputs& in)
{
    switch (kind)
    {
        case irFiles:
            // The order of the tests decides the answer: a take that is both held back and without
            // IRs gives 1, not 3.
            return in.nothingLoaded ? 1u : (! in.takeIdentified || in.heldBack) ? 3u : 0u;
        case bundle:
            // A take in view without IRs does not block the bundle, even when it is held back:
            // nothingLoaded and heldBack together give 0 as long as there are takes.
            return in.noTakes ? 2u : (! in.nothingLoaded && (! in.takeIdentified || in.heldBack)) ? 3u : 0u;
        case pack:
            // The take in view plays no part here; one captured take anywhere in the session is
            // enough.
            return in.capturedTakes == 0 ? 4u : 0u;
        default:
            return 0u;
    }
}

juce::String readinessText (int heldBack, const juce::StringArray& unstatedFields)
{
    juce::StringArray lines;
    if (heldBack > 0)
        lines.add (fill (tr ("Held back from export ({n}): each take below says why."), { { "n", juce::String (heldBack) } }));
    if (! unstatedFields.isEmpty())
        lines.add (fill (tr ("The cabinet form does not state ({n}): {fields} - new takes are shot with it."),
                         { { "n", juce::String (unstatedFields.size()) }, { "fields", unstatedFields.joinIntoString (", ") } }));
    return lines.isEmpty() ? tr ("All metadata complete - ready to export.") : lines.joinIntoString ("\n");
}

juce::String fieldWords (const std::vector<int>& fields)
{
    juce::StringArray words;
    for (const auto f : fields)
        words.add (rigFieldName (f));
    return words.joinIntoString (", ");
}

juce::String rigCheckWords (const RigCheck& check)
{
    // A failed read returns alone: whatever the other fields hold is not reported.
    if (check.readFailed)
        return tr ("could not be read");

    juce::StringArray sentences;
    // What is wrong comes first and the way out, chosen by the blocker, last. The parts are
    // independent, so one check can give several sentences.
    if (check.noRig)
        sentences.add (tr ("no rig was described when it was shot"));
    if (! check.unstated.empty())
        sentences.add (fill (tr ("the rig it was shot with does not state {fields}"), { { "fields", fieldWords (check.unstated) } }));
    if (! check.unmodelledMics.empty())
    {
        juce::StringArray ordinals;
        for (const auto o : check.unmodelledMics)
            ordinals.add (juce::String (o));
        sentences.add (fill (tr ("mics without a model: {list}"), { { "list", ordinals.joinIntoString (", ") } }));
    }
    // The blocker arrives as a plain number. There is no default case, so a value that matches no
    // enumerator adds no sentence; a check with nothing to report gives an empty string.
    switch (static_cast<RigBlocker> (check.blocker))
    {
        case RigBlocker::unmodelledMics:
            sentences.add (tr ("name every mic's model, then confirm its rig"));
            break;
        case RigBlocker::formIncomplete:
            sentences.add (tr ("complete the cabinet form to confirm its rig"));
            break;
        case RigBlocker::formContradicts:
            // This is the one case that reads the differing fields; under another blocker they
            // stay unmentioned.
            sentences.add (fill (tr ("the cabinet form now says otherwise on {fields}: it cannot stand for this take's rig"),
                                 { { "fields", fieldWords (check.differing) } }));
            break;
        case RigBlocker::rearNeedsOpenBack:
            sentences.add (tr ("it has a rear mic: the cabinet form must say the back is open"));
            break;
        case RigBlocker::none:
            break;
    }
    return sentences.joinIntoString ("; ");
}

juce::String heldBackLine (const juce::String& takeLabel, const RigCheck& check)
{
    return fill (tr ("{take}: {why}"), { { "take", takeLabel }, { "why", rigCheckWords (check) } });
}

juce::String writeReason (int error)
{
    switch (error)
    {
        case 0:
            return {};
        case EROFS:
            return tr ("the folder is read-only");
        case EACCES:
        case EPERM:
            return tr ("permission denied");
        case ENOSPC:
        case EDQUOT:
            return tr ("the disk is full");
        default:
        {
            // The text is copied into a String at once, because strerror may reuse its buffer on a
            // later call.
            const auto text = juce::String (std::strerror (error));
            // The reason is placed after a colon in the middle of a sentence, so its first letter
            // is lowered: "No such file or directory" becomes "no such file or directory".
            return text.substring (0, 1).toLowerCase() + text.substring (1);
        }
    }
}

juce::String tallyProblem (const DeliverableTally& tally)
{
    // A failure to read the recordings hides any failed files, since only one problem is told.
    if (tally.recordingsFailure)
        return library::failureSentence (tr ("The take's recordings could not be read"), *tally.recordingsFailure);
    if (tally.failedFiles.empty())
        return {};
    // File names are held as UTF-8, which the plain char constructor of juce::String does not
    // decode.
    const auto file = juce::String::fromUTF8 (tally.failedFiles.front().c_str());
    // An error number of 0 has an empty reason, which leads to the shorter sentence below.
    if (const auto reason = writeReason (tally.firstFileError); reason.isNotEmpty())
        return fill (tr ("{file} could not be written: {reason}."), { { "file", file }, { "reason", reason } });
    return fill (tr ("{file} could not be written."), { { "file", file } });
}

ExportOutcome exportOutcome (const DeliverableTally& tally, const juce::String& folder, const juce::String& readFailure)
{
    if (tally.failed == 0 && readFailure.isEmpty())
    {
        // Nothing failed but nothing was written either, so there is no result to reveal.
        if (tally.written < 1)
            return { tr ("Nothing exported - check the boxes (and capture first)."), false };
        return { fill (tr ("{n} files exported to {folder}"), { { "n", juce::String (tally.written) }, { "folder", folder } }), true };
    }
    auto line = fill (tr ("Export incomplete: {failed} file(s) could not be made, {n} written to {folder}."),
                      { { "failed", juce::String (tally.failed) }, { "n", juce::String (tally.written) }, { "folder", folder } });
    // The tally's own problem wins over readFailure, which is used only when the tally lists none.
    const auto listed = tallyProblem (tally);
    const auto problem = listed.isNotEmpty() ? listed : readFailure;
    // The reveal stays off after a failure even when some files were written.
    return { problem.isEmpty() ? line : line + " " + problem, false };
}

juce::String revealCaption()
{
#if JUCE_MAC
    return tr ("Show in Finder");
#else
    return tr ("Show in folder");
#endif
}

juce::String fullFolderText (const juce::String& folder, int items)
{
    return fill (tr ("{folder} already holds {n} item(s). Export writes only into an EMPTY folder, so nothing gets mixed up "
                     "or overwritten. Pick an empty folder, or make a new one in the folder picker."),
                 { { "folder", folder }, { "n", juce::String (items) } });
}
}
