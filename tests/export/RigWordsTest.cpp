/*
 * Checks how a rig becomes words, list positions and a cab name for files, and how a session's
 * export name is cleaned or refused. The plain tests build a CabFormRig on the in-memory choices
 * of lists(), while the RigWords tests run against the library that QueryLibrary provides and
 * compare a failure's kind together with its full message. A Rig holds codes and library ids but a
 * RigForm holds positions in the lists, and many expectations here rest on the conversion between
 * the two.
 */
#include "../persist/QueryLibrary.h"

#include "export/CabFormRig.h"
#include "export/ExportCab.h"
#include "export/NameInputs.h"
#include "export/TakeRig.h"

namespace vesk::library::testing
{
namespace
{
// A form field is a zero-based position in one of these lists, so the cab models with ids 3 and 9
// sit at 0 and 1. Reordering entries, or adding one at the front, shifts the positions the tests
// below expect.
RigLists lists()
{
    RigLists l;
    l.instruments = { { "guitar", "Guitar", 1 }, { "bass", "Bass", 2 } };
    l.enclosures = { { "cabinet", "Cabinet", 1 }, { "combo", "Combo", 2 } };
    l.cabBacks = { { "closed", "Closed back", 1 }, { "open", "Open back", 2 } };
    l.ampTypes = { { "tube", "Tube", 1 }, { "solid_state", "Solid-state", 2 }, { "modeller", "Modeller", 3 } };
    l.roomKinds = { { "iso_booth", "Iso booth", 1 }, { "live_room", "Live room", 2 } };
    l.speakerSizes = { { 6.5, "6.5\"" }, { 10.0, "10\"" }, { 12.0, "12\"" } };
    l.cabModels = { { 3, "Open Back 2x12", true }, { 9, "Brit 4x12", true } };
    l.speakerModels = { { 4, "Creamback", true } };
    l.ampModels = { { 5, "Plexi", true } };
    return l;
}

TEST (CabFormRig, PlacesARigOnTheListsAndReadsItInWords)
{
    CabFormRig form;
    form.lists = lists();

    Rig full;
    full.instrument = "bass";
    full.enclosure = "combo";
    full.cabModel = 9;
    full.speakerModel = 4;
    full.ampModel = 5;
    full.ampType = "solid_state";
    full.cabBack = "open";
    full.roomKind = "iso_booth";
    full.speakerCount = 4;
    full.speakerSizeIn = 6.5;
    full.hasTweeter = false;

    // Positions, not ids: cab model 9 is second in its list and gives 1, size 6.5 is first and
    // gives 0. The speaker count is carried over as the number itself, 4.
    RigForm expectedForm;
    expectedForm.instrument = 1, expectedForm.enclosure = 1, expectedForm.cabBack = 1, expectedForm.ampType = 1;
    expectedForm.roomKind = 0, expectedForm.speakerSize = 0, expectedForm.cabModel = 1, expectedForm.speakerModel = 0;
    expectedForm.ampModel = 0, expectedForm.speakerCount = 4, expectedForm.tweeter = 0;
    EXPECT_EQ (CabFormRig::formOf (form.lists, full), expectedForm);

    const auto meta = form.metaOf (full);
    // Models are looked up by id and give their names, while codes lose their underscores:
    // solid_state reads "solid state". The two empty strings at the end are fields this rig does
    // not fill.
    SessionMeta expected { "bass", "combo", "Brit 4x12", "Creamback", "4", "6.5", "no tweeter", "open", "Plexi",
                           "solid state", "iso booth", "", "" };
    EXPECT_EQ (meta, expected);

    // A rig that states nothing must come out as the defaults of both structs, with no word or
    // choice made up for it.
    EXPECT_EQ (form.metaOf (Rig {}), SessionMeta {});
    EXPECT_EQ (CabFormRig::formOf (form.lists, Rig {}), RigForm {});

    struct Case
    {
        const char* what;
        Rig rig;
        std::string SessionMeta::*field;
        std::string text;
    };
    // Sets one field through its member pointer and leaves the others unstated, so a case shows
    // the effect of that field alone.
    const auto with = [] (auto member, auto value)
    {
        Rig r;
        r.*member = value;
        return r;
    };
    // What the lists lack reads as empty text, not as a raw id or code: cab model 77, size 15 and
    // "ukulele". Sizes match within a tolerance, so 12 + 1e-12 still reads "12". The counts 0 and
    // 10 give no text, whereas 4 above does.
    const Case cases[] = {
        { "size 12", with (&Rig::speakerSizeIn, 12.0), &SessionMeta::speakerSize, "12" },
        { "size 10.0", with (&Rig::speakerSizeIn, 10.0), &SessionMeta::speakerSize, "10" },
        { "size within 1e-9", with (&Rig::speakerSizeIn, 12.0 + 1e-12), &SessionMeta::speakerSize, "12" },
        { "a size the list lacks", with (&Rig::speakerSizeIn, 15.0), &SessionMeta::speakerSize, "" },
        { "count 0", with (&Rig::speakerCount, 0), &SessionMeta::speakerCount, "" },
        { "count 10", with (&Rig::speakerCount, 10), &SessionMeta::speakerCount, "" },
        { "tweeter", with (&Rig::hasTweeter, true), &SessionMeta::tweeter, "tweeter" },
        { "a deleted cab model", with (&Rig::cabModel, std::int64_t { 77 }), &SessionMeta::cabModel, "" },
        { "a code the table lacks keeps its label", with (&Rig::ampType, std::string ("modeller")), &SessionMeta::ampType,
          "Modeller" },
        { "a code the list lacks", with (&Rig::instrument, std::string ("ukulele")), &SessionMeta::instrument, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (form.metaOf (c.rig).*c.field, c.text) << c.what;

    // A code with wording of its own uses that; another code falls back to the label from the
    // list, capital letter included.
    EXPECT_EQ (CabFormRig::lookupWords ({ "solid_state", "Solid-state", 2 }), "solid state");
    EXPECT_EQ (CabFormRig::lookupWords ({ "modeller", "Modeller", 3 }), "Modeller");
}

TEST (IsCapture, IsTrueForTheExactSourceCodeOnly)
{
    // The comparison is exact: a capital letter or a trailing space is enough to make the source
    // something other than a capture.
    for (const auto& [source, capture] : { std::pair { "capture", true }, { "file_import", false }, { "Capture", false },
                                           { "capture ", false }, { "", false } })
    {
        Take take;
        take.source = source;
        EXPECT_EQ (isCapture (take), capture) << source;
    }
}

class RigWords : public QueryLibrary
{
};

TEST_F (RigWords, AMissingRigIsAFailureOfKindGone)
{
    const auto session = addSession();
    const auto rig = addRig (session, completeRig());
    const auto read = guardedReadRig (lib(), rig, "The rig could not be read");
    ASSERT_TRUE (read.ok()) << read.failure().message;
    EXPECT_EQ (read.value(), completeRig());

    // An id well past the one rig just added. The message joins the caller's action and the reason
    // with a colon, so callers pass the action without punctuation.
    const auto gone = failed (guardedReadRig (lib(), Id<RigTag> { rig.value + 100 }, "The rig could not be read"));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The rig could not be read: the rig is not in the library");
}

TEST_F (RigWords, SetExportCabStoresCleansOrRefuses)
{
    constexpr const char* action = "The cab's name for the files was not saved";
    const auto session = addSession();
    // Reads the column directly, so the checks see what was stored and not what the setter
    // returned. An SQL NULL comes back as the text "NULL".
    const auto stored = [&] { return text ("SELECT export_cab AS v FROM session WHERE id = " + std::to_string (session.value)); };

    ASSERT_TRUE (setExportCab (lib(), session, " \tMy-Cab2\r\n", action).ok());
    EXPECT_EQ (stored(), "My-Cab2");
    // A name that is blank after trimming clears the column to NULL and is not an error.
    ASSERT_TRUE (setExportCab (lib(), session, "  ", action).ok());
    EXPECT_EQ (stored(), "NULL");

    struct Case
    {
        std::string name;
        FailureKind kind;
        const char* reason;
    };
    // An inner space is refused although outer ones are trimmed, and so is an accented letter,
    // which is two bytes in UTF-8.
    const Case cases[] = {
        { std::string (33, 'a'), FailureKind::invalid, "the cab's name for the files is longer than 32 characters" },
        { "Open Back", FailureKind::invalid, "the cab's name for the files takes letters, digits and dashes only" },
        { "Caf\xC3\xA9", FailureKind::invalid, "the cab's name for the files takes letters, digits and dashes only" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (setExportCab (lib(), session, c.name, action));
        EXPECT_EQ (f.kind, c.kind);
        EXPECT_EQ (f.message, std::string (action) + ": " + c.reason);
    }
    // The three refusals left the column as it was. The next line pins the limit: 32 characters
    // are accepted, 33 were not.
    EXPECT_EQ (stored(), "NULL");
    ASSERT_TRUE (setExportCab (lib(), session, std::string (32, 'a'), action).ok());

    const auto gone = failed (setExportCab (lib(), Id<SessionTag> { session.value + 50 }, "Cab", action));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, std::string (action) + ": the session is not in the library");
}

TEST (NameInputs, TheTakesCabWordWinsOverTheFormsAndTheMixNameFallsBackToMain)
{
    CabFormRig form;
    form.lists = lists();
    RigForm now;
    // Position 0, which is the model with id 3; the take's rig below names its model by id
    // instead.
    now.cabModel = 0;
    Rig takeRig;
    takeRig.cabModel = 9;
    EXPECT_EQ (exportplan::cabNameForFiles (form, takeRig, now), "Brit 4x12");
    takeRig.cabModel = 77; // deleted since: the form's choice
    EXPECT_EQ (exportplan::cabNameForFiles (form, takeRig, now), "Open Back 2x12");
    // With neither a take's rig nor a choice on the form the name is empty, not a made-up default.
    EXPECT_EQ (exportplan::cabNameForFiles (form, std::nullopt, RigForm {}), "");

    // A rig placed on the form and read back is the same rig.
    Rig full;
    full.instrument = "guitar", full.cabBack = "open", full.ampType = "tube", full.cabModel = 3, full.speakerSizeIn = 12.0;
    full.speakerCount = 2, full.hasTweeter = true;
    EXPECT_EQ (vesk::rigFromForm (form.lists, CabFormRig::formOf (form.lists, full)), full);

    // The index selects the name; an index past the end, or an empty list with -1, gives "Main".
    // In the last case the flag adds " (mine)" to it.
    EXPECT_EQ (exportplan::currentMixName ({ "Main", "Bright" }, 1, false), "Bright");
    EXPECT_EQ (exportplan::currentMixName ({ "Main" }, 1, false), "Main");
    EXPECT_EQ (exportplan::currentMixName ({}, -1, true), "Main (mine)");
}
}
}
