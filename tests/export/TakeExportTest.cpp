/*
 * Checks the export of a take to a folder, the gate that compares a take's rig with the cabinet
 * form, and the words shown for both. The TakeExport tests store a synthetic capture in a library,
 * call takeexport::write and then look at the files on disk as well as the returned counts. The
 * RigCheck and ExportWords tests are tables over plain structs and need no library. Rig fields and
 * blockers are plain numbers, so the same numbers appear in the check's results and in the
 * sentences made from them.
 */
#include "../persist/QueryLibrary.h"
#include "DeliverableCheck.h"

#include "export/ExportWords.h"
#include "export/RigCheck.h"
#include "export/TakeExport.h"
#include "persist/MixSave.h"
#include "persist/TakeInserters.h"

#include <cerrno>
#include <cmath>
#include <map>
#include <set>

namespace vesk::library::testing
{
using vesk::testing::expectDeliverableTree;

namespace
{
// A decaying tone: the shape of a measured IR, its peak early.
std::vector<float> decay (std::size_t n, double hz, float gain)
{
    // The sine starts at 0 and peaks a quarter period in: at 1000 Hz a period is 48 samples, so
    // the first peak is at sample 12, at about 0.994 of the gain. After 2000 samples the envelope
    // is down to about 0.37, and after 24000 to about 0.000006.
    std::vector<float> s (n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = gain * static_cast<float> (std::exp (-static_cast<double> (i) / 2000.0) * std::sin (2.0 * 3.14159265 * hz * static_cast<double> (i) / 48000.0));
    return s;
}

// Holds one session with a complete rig and an empty output folder. A test calls capture() for its
// takes, adds the mixes it needs, and exports into folder.
class TakeExport : public QueryLibrary
{
protected:
    void SetUp() override
    {
        // The base comes first, because the session, rig and folder made below use its library and
        // root.
        QueryLibrary::SetUp();
        session = addSession();
        rig = addRig (session, completeRig());
        pointSessionAt (session, rig);
        folder = juce::File (juce::String ((root / "out").string()));
        ASSERT_TRUE (folder.createDirectory());
    }

    // Two microphones of IRs 24000 and 22050 samples long with their raw recordings.
    Take capture (std::int32_t number)
    {
        // At 48 kHz the first IR lasts 500 ms and the second about 459 ms, so the two differ in
        // length and the shorter one does not fill a 500 ms file by itself.
        const auto id = addCapture (session, number, rig);
        const auto a = addGrille (id, 1, "grille_a");
        const auto b = addGrille (id, 2, "grille_b");
        insertChannelAudio (lib(), a, "ir", 48000, decay (24000, 1000.0, 0.6f));
        insertChannelAudio (lib(), b, "ir", 48000, decay (22050, 1500.0, 0.5f));
        insertChannelAudio (lib(), a, "raw", 48000, std::vector<float> (4800, 0.25f));
        insertChannelAudio (lib(), b, "raw", 48000, std::vector<float> (4800, -0.25f));
        // Replaced by each call: after a second capture() these are the channels of the newer
        // take, so strips for an earlier take have to be added before it.
        channels = { a, b };
        // Filled by hand to match the rows just inserted, not read back; fields not set here keep
        // their defaults.
        Take take;
        take.id = id;
        take.session = session;
        take.number = number;
        take.source = "capture";
        take.rig = rig;
        return take;
    }

    // Relative path to the file's size, of every file under the folder.
    std::map<std::string, std::int64_t> tree() const
    {
        // The folder is scanned anew on each call, so the result reflects the disk at that moment.
        // The map keeps paths sorted.
        std::map<std::string, std::int64_t> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files[entry.getFile().getRelativePathFrom (folder).toStdString()] = entry.getFileSize();
        return files;
    }

    // Two lengths at three rates for each microphone and the mix. With the two microphones of
    // capture() that is 2 x 3 x (2 + 1) = 18 files. Raw recordings are not ticked here.
    takeexport::Request request()
    {
        takeexport::Request r;
        r.selection.length2048 = r.selection.length500ms = true;
        r.selection.rate44k1 = r.selection.rate48k = r.selection.rate96k = true;
        r.selection.perMic = r.selection.mix = true;
        r.author = "Marrowfen";
        return r;
    }

    Id<SessionTag> session;
    Id<RigTag> rig;
    std::vector<Id<ChannelTag>> channels;
    juce::File folder;
};

TEST_F (TakeExport, WritesThePlannedTreeAsMono24BitFilesThatEndSilentWithTheMixAtPointNineEight)
{
    const auto take = capture (3);
    // Added before Main and with quite different strip settings, so that exporting the wrong mix
    // would give different audio.
    const auto alt = insertMix (lib(), take.id, "Alt", false);
    insertMixStrip (lib(), alt, take.id, { channels[0], { -20.0, 0, 0, false, true } });
    insertMixMaster (lib(), alt, {});
    const auto main = insertMix (lib(), take.id, "Main", false);
    insertMixStrip (lib(), main, take.id, { channels[0], {} });
    insertMixStrip (lib(), main, take.id, { channels[1], { -6.0 } });
    insertMixMaster (lib(), main, {});

    // No mix is named, so the export chooses one. The count of 18 shows that a single mix was
    // written: both would have made 24 files.
    const auto result = takeexport::write (lib(), take, std::nullopt, request(), folder);
    ASSERT_TRUE (result.ok()) << result.failure().message;
    EXPECT_EQ (result.value().written, 18);
    EXPECT_EQ (result.value().failed, 0);

    expectDeliverableTree (folder, 48000);
}

TEST_F (TakeExport, ChoosesTheMixAndRefusesAMixOfAnotherTake)
{
    const auto take = capture (1);
    // Neither mix is called Main, so with no mix named the first one, Alt, is expected.
    insertMixMaster (lib(), insertMix (lib(), take.id, "Alt", false), {});
    insertMixMaster (lib(), insertMix (lib(), take.id, "B", false), {});
    const auto other = capture (2);
    const auto foreign = insertMix (lib(), other.id, "Main", false);
    insertMixMaster (lib(), foreign, {});

    auto r = request();
    // Cut down to one length, one rate and the mix, which leaves exactly one file whose name tells
    // the mix chosen.
    r.selection = {};
    r.selection.length1024 = r.selection.rate48k = r.selection.mix = true;
    ASSERT_TRUE (takeexport::write (lib(), take, std::nullopt, r, folder).ok());
    ASSERT_EQ (tree().size(), 1u);
    EXPECT_TRUE (juce::String (tree().begin()->first).endsWith ("-MIX-Alt.wav")) << tree().begin()->first;

    // Emptied so that the check at the end proves the refused export wrote nothing, not even a
    // part of the tree.
    ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
    // The foreign mix exists in the library, but it belongs to take 2. The failure must be of kind
    // gone, as for a mix that is not there, and must carry the cause in its detail.
    const auto refused = failed (takeexport::write (lib(), take, foreign, r, folder));
    EXPECT_EQ (refused.kind, FailureKind::gone);
    EXPECT_EQ (refused.message, "The take was not exported");
    EXPECT_EQ (refused.detail, "the mix is not the take's");
    EXPECT_TRUE (tree().empty());
}

TEST_F (TakeExport, WritesRawRecordingsOnlyForACaptureWhenAllowed)
{
    const auto take = capture (1);
    auto r = request();
    // Raw is the one box ticked, with no length or rate: raw recordings do not depend on those,
    // and one file per microphone is expected.
    r.selection = {};
    r.selection.raw = true;
    auto result = takeexport::write (lib(), take, std::nullopt, r, folder);
    ASSERT_TRUE (result.ok());
    EXPECT_EQ (result.value().written, 2);
    for (const auto& [path, size] : tree())
    {
        EXPECT_TRUE (juce::String (path).startsWith ("raw/") && juce::String (path).endsWith ("-raw.wav")) << path;
        // A 44-byte header and 4800 samples of four bytes: 19244 bytes. The recording keeps its
        // full length and is not cut to an IR length.
        EXPECT_EQ (size, 44 + 4800 * 4);
    }

    ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
    // When raw files are not allowed, the ticked box is passed over: the call succeeds with
    // nothing written and nothing counted as failed.
    r.rawAllowed = false;
    result = takeexport::write (lib(), take, std::nullopt, r, folder);
    ASSERT_TRUE (result.ok());
    EXPECT_EQ (result.value().written + result.value().failed, 0);
}

// A channel with just what checkRig looks at in these cases: the ordinal reported for an
// unmodelled microphone, the slot that tells a rear one, and whether a model is set.
Channel channel (std::int32_t ordinal, std::string slot, bool modelled)
{
    Channel c;
    c.ordinal = ordinal;
    c.slot = std::move (slot);
    if (modelled)
        c.placement.micModel = Id<MicModelTag> { 1 };
    return c;
}

TEST (RigCheck, HoldsBackAndWordsWhyTheFormCannotStandForTheTakesRig)
{
    // Each variant lacks or changes chosen fields, which shows up as field numbers below: 2 is the
    // back, 3 the speaker count, 6 the cab model and 9 the amp type.
    auto partial = completeRig();
    partial.ampType.reset();
    partial.speakerCount.reset();
    auto noBack = partial;
    noBack.cabBack.reset();
    auto otherCab = completeRig();
    otherCab.cabModel = 2;
    otherCab.ampType.reset();
    auto openForm = completeRig();
    openForm.cabBack = "open";

    struct Case
    {
        const char* what;
        TakeRig take;
        std::optional<Rig> form;
        bool heldBack;
        int blocker;
        bool canConfirm;
        std::vector<int> unstated, unmodelled, differing;
    };
    // Blockers: 1 for microphones without a model, 2 for a form that is itself incomplete, 3 for a
    // form that contradicts what the take states, 4 for a rear microphone while the form does not
    // say the back is open. A blocker of 0 does not mean the take passes: "confirmable" is still
    // held back until its rig is confirmed, and "mics alone" has nothing to confirm. In "form
    // contradicts" the amp type counts as unstated, not as differing, since the take says nothing
    // about it.
    const std::vector<Case> cases {
        { "complete", { false, false, completeRig(), { channel (1, "grille_a", true) } }, completeRig(), false, 0, false, {}, {}, {} },
        { "read failed", { true, false, completeRig(), {} }, completeRig(), true, 0, false, {}, {}, {} },
        { "mics alone", { false, false, completeRig(), { channel (1, "grille_a", true), channel (2, "room", false) } }, completeRig(), true, 0, false, {}, { 2 }, {} },
        { "IR mix", { false, true, std::nullopt, { channel (1, "", true) } }, std::nullopt, false, 0, false, {}, {}, {} },
        { "no rig, unmodelled", { false, false, std::nullopt, { channel (1, "grille_a", false) } }, completeRig(), true, 1, false, {}, { 1 }, {} },
        { "form incomplete", { false, false, partial, {} }, partial, true, 2, false, { 3, 9 }, {}, {} },
        { "form contradicts", { false, false, otherCab, {} }, completeRig(), true, 3, false, { 9 }, {}, { 6 } },
        { "rear, closed form", { false, false, noBack, { channel (1, "rear", true) } }, completeRig(), true, 4, false, { 2, 3, 9 }, {}, {} },
        { "confirmable", { false, false, noBack, { channel (1, "rear", true) } }, openForm, true, 0, true, { 2, 3, 9 }, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto check = checkRig (c.take, c.form);
        EXPECT_EQ (isHeldBack (check), c.heldBack) << c.what;
        EXPECT_EQ (check.blocker, c.blocker) << c.what;
        EXPECT_EQ (check.canConfirm, c.canConfirm) << c.what;
        EXPECT_EQ (check.unstated, c.unstated) << c.what;
        EXPECT_EQ (check.unmodelledMics, c.unmodelled) << c.what;
        EXPECT_EQ (check.differing, c.differing) << c.what;
    }

    // Default checks pass, so of the three only index 1 is held back. The split returns indices
    // into the input, in their original order.
    std::vector<RigCheck> checks (3);
    checks[1].noRig = true;
    const auto split = splitHeldBack (checks);
    EXPECT_EQ (split.passing, (std::vector<std::size_t> { 0, 2 }));
    EXPECT_EQ (split.heldBack, std::vector<std::size_t> { 1 });
    EXPECT_EQ (rigFieldName (6), "cab model");
    EXPECT_EQ (rigFieldName (11), "");
}
}
}

namespace vesk
{
namespace
{
TEST (ExportWords, WordsTheGateTheStatesAndTheOutcome)
{
    // The parts are joined in a fixed order: what is missing first, then the step the blocker asks
    // for.
    RigCheck check;
    check.noRig = true;
    check.unmodelledMics = { 1, 3 };
    check.blocker = 1;
    EXPECT_EQ (rigCheckWords (check), "no rig was described when it was shot; mics without a model: 1, 3; "
                                      "name every mic's model, then confirm its rig");
    RigCheck differs;
    differs.unstated = { 9 };
    // Deliberately not in ascending order: the words follow the list as given, cab model before
    // speaker size.
    differs.differing = { 6, 4 };
    differs.blocker = 3;
    EXPECT_EQ (heldBackLine ("Take 2", differs), "Take 2: the rig it was shot with does not state amp type; the cabinet form now "
                                                 "says otherwise on cab model, speaker size: it cannot stand for this take's rig");
    RigCheck unread;
    // A failed read outranks the other findings, so "no rig" is not claimed about a rig that could
    // not be read.
    unread.readFailed = true;
    unread.noRig = true;
    EXPECT_EQ (rigCheckWords (unread), "could not be read");
    RigCheck rear;
    rear.unstated = { 2 };
    rear.blocker = 4;
    EXPECT_EQ (rigCheckWords (rear), "the rig it was shot with does not state back; it has a rear mic: the cabinet form must say the back is open");
    // Changing the blocker alone replaces the closing advice and leaves the finding about the back
    // untouched.
    rear.blocker = 2;
    EXPECT_EQ (rigCheckWords (rear), "the rig it was shot with does not state back; complete the cabinet form to confirm its rig");

    struct Case
    {
        ExportStateInputs in;
        unsigned ir, bundle, pack;
    };
    // The same inputs are asked about three kinds of export and may give a different answer for
    // each, as in the second row with 1, 2 and 4.
    for (const auto& c : std::vector<Case> { { { true, false, false, false, 2 }, 0, 0, 0 },
                                             { { false, false, true, true, 0 }, 1, 2, 4 },
                                             { { true, true, false, false, 1 }, 3, 3, 0 },
                                             { { false, false, true, false, 1 }, 1, 0, 0 },
                                             { { false, false, false, false, 1 }, 3, 3, 0 } })
    {
        EXPECT_EQ (exportState (irFiles, c.in), c.ir);
        EXPECT_EQ (exportState (bundle, c.in), c.bundle);
        EXPECT_EQ (exportState (pack, c.in), c.pack);
        // A number that stands for no kind of export gives 0 whatever the inputs are.
        EXPECT_EQ (exportState (7, c.in), 0u);
    }

    // One tally is built up step by step, so each expectation depends on the counts and fields set
    // before it.
    DeliverableTally tally;
    EXPECT_EQ (exportOutcome (tally, "/x", {}).line, "Nothing exported - check the boxes (and capture first).");
    tally.written = 12;
    const auto done = exportOutcome (tally, "/x", {});
    EXPECT_EQ (done.line, "12 files exported to /x");
    EXPECT_TRUE (done.reveal);
    // Any failure turns the outcome into an incomplete one, even with 12 files written, and the
    // folder is no longer offered for reveal. Both failed files are counted but only the first is
    // named.
    tally.failed = 2;
    tally.failedFiles = { "48kHz/1024/a.wav", "48kHz/1024/b.wav" };
    EXPECT_EQ (exportOutcome (tally, "/x", {}).line,
               "Export incomplete: 2 file(s) could not be made, 12 written to /x. 48kHz/1024/a.wav could not be written.");
    EXPECT_FALSE (exportOutcome (tally, "/x", {}).reveal);
    // Unread recordings are the cause behind missing files, so they are reported ahead of the file
    // names already in the tally. The reset below lets the file wording return.
    tally.recordingsFailure = library::failureOf (library::FailureKind::io, "read", "x");
    EXPECT_TRUE (tallyProblem (tally).startsWith ("The take's recordings could not be read: "));
    tally.recordingsFailure.reset();
    struct Reason
    {
        int error;
        const char* words;
    };
    // Several errno values share their words: EACCES with EPERM, and ENOSPC with EDQUOT. The
    // reason is added after the file's name, following a colon.
    for (const auto& r : { Reason { EROFS, "the folder is read-only" }, Reason { EACCES, "permission denied" },
                           Reason { EPERM, "permission denied" }, Reason { ENOSPC, "the disk is full" },
                           Reason { EDQUOT, "the disk is full" }, Reason { EIO, "input/output error" } })
    {
        EXPECT_EQ (writeReason (r.error), r.words) << r.error;
        tally.firstFileError = r.error;
        EXPECT_EQ (exportOutcome (tally, "/x", {}).line, "Export incomplete: 2 file(s) could not be made, 12 written to /x. "
                                                         "48kHz/1024/a.wav could not be written: " + juce::String (r.words) + ".");
    }
    // Without an error number there is no reason to give, which is why the earlier line ended at
    // "could not be written."
    EXPECT_EQ (writeReason (0), "");
    // The tally names no file or cause here, so the problem passed in by the caller supplies the
    // closing sentence.
    EXPECT_EQ (exportOutcome ({ 0, 1, {}, {}, {} }, "/x", "The take could not be opened: it is gone.").line,
               "Export incomplete: 1 file(s) could not be made, 0 written to /x. The take could not be opened: it is gone.");
}
}
}
