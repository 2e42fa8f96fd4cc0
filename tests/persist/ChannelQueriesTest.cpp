/*
 * Tests reading, changing and deleting a take's channels, and the lists of models a channel or rig
 * can name. Takes and channels are set up with the base fixture's helpers, the calls run mostly
 * inside lib().guard, and failed() takes the failure out of a result that must not be ok. The
 * guard's text and the thrown reason join into one message, which the tests compare in full.
 * Refusals are also checked against the stored rows, to show that nothing was half changed.
 */
#include "QueryLibrary.h"

#include "persist/ChannelQueries.h"
#include "persist/TakeInserters.h"

#include <limits>

namespace vesk::library::testing
{
namespace
{
class ChannelQueries : public QueryLibrary
{
protected:
    // Gives the columns an update may change as one string, to compare before and after. quote()
    // turns a NULL into the word NULL; a bare NULL would make the whole joined text NULL and hide
    // any difference.
    std::string channelRow (Id<ChannelTag> channel)
    {
        return text ("SELECT quote(slot_id) || ',' || quote(mic_model_id) || ',' || quote(radius_mm) || ',' || "
                     "quote(aim_deg) || ',' || quote(angle_deg) || ',' || quote(distance_mm) || ',' || "
                     "quote(distance_unit_id) AS v FROM take_channel WHERE id = "
                     + std::to_string (channel.value));
    }
};

TEST_F (ChannelQueries, ReadsCapturedAndImportedChannelsByOrdinal)
{
    const auto session = addSession();
    const auto capture = addCapture (session, 1);
    // The second ordinal is inserted first, so a list in order of insertion would come out the
    // wrong way round.
    const auto b = addGrille (capture, 2, "grille_b");
    const auto a = addGrille (capture, 1, "grille_a");
    // One value is left out on purpose: it must read back as absent and not as zero.
    Measurement measured { -6.5, 41.0, std::nullopt, 256, 12, 0, 24000 };
    insertChannelMeasurement (lib(), a, measured);
    const auto import = addImport (session, 2);
    const auto file = addImported (import, 1);

    const auto channels = lib().guard ("The take's channels could not be read", [&] { return readChannels (lib(), capture); });
    ASSERT_TRUE (channels.ok());
    ASSERT_EQ (channels.value().size(), 2u);
    const auto& first = channels.value()[0];
    EXPECT_EQ (first.id, a);
    EXPECT_EQ (first.ordinal, 1);
    EXPECT_EQ (first.slot, std::optional<std::string> ("grille_a"));
    EXPECT_EQ (first.input, std::optional<std::int32_t> (1));
    EXPECT_FALSE (first.sourceFileName.has_value());
    EXPECT_EQ (first.placement.micModel, std::optional<Id<MicModelTag>> (Id<MicModelTag> { 1 }));
    EXPECT_EQ (first.placement.radiusMm, std::optional<double> (40.0));
    EXPECT_EQ (first.measurement, std::optional<Measurement> (measured));
    EXPECT_EQ (channels.value()[1].id, b);
    // Only the first channel was given a measurement, and its neighbour must not pick it up.
    EXPECT_FALSE (channels.value()[1].measurement.has_value());

    const auto imported = lib().guard ("The take's channels could not be read", [&] { return readChannels (lib(), import); });
    ASSERT_TRUE (imported.ok());
    ASSERT_EQ (imported.value().size(), 1u);
    EXPECT_EQ (imported.value()[0].id, file);
    // An imported channel has a source file name where a captured one has a slot and an input.
    EXPECT_FALSE (imported.value()[0].slot.has_value());
    EXPECT_FALSE (imported.value()[0].input.has_value());
    EXPECT_EQ (imported.value()[0].sourceFileName, std::optional<std::string> ("ir-1.wav"));
    EXPECT_FALSE (imported.value()[0].measurement.has_value());

    // A take without channels gives an empty list, whereas the id of no take at all, just below,
    // is a failure.
    const auto empty = lib().guard ("The take's channels could not be read", [&] { return readChannels (lib(), addCapture (session, 3)); });
    ASSERT_TRUE (empty.ok());
    EXPECT_TRUE (empty.value().empty());

    const auto gone = failed (lib().guard ("The take's channels could not be read", [&] { return readChannels (lib(), Id<TakeTag> { 404 }); }));
    EXPECT_EQ (gone.message, "The take's channels could not be read: the take is not in the library");
}

TEST_F (ChannelQueries, UpdateChannelRefusalsLeaveTheChannelAsItWas)
{
    const auto session = addSession();
    const auto capture = addCapture (session, 1);
    const auto a = addGrille (capture, 1, "grille_a");
    addGrille (capture, 2, "grille_b");
    const auto file = addImported (addImport (session, 2), 1);

    // A placement for a microphone at the grille. The variants below copy it and spoil one thing
    // each, so a refusal points to that change.
    ChannelPlacement grille;
    grille.radiusMm = 20.0;
    grille.aimDeg = 30.0;
    grille.angleDeg = 180.0;
    auto nanRadius = grille;
    nanRadius.radiusMm = std::numeric_limits<double>::quiet_NaN();
    // The unit is set as well, so that the infinite distance is the only thing wrong.
    auto infiniteDistance = grille;
    infiniteDistance.distanceMm = -std::numeric_limits<double>::infinity();
    infiniteDistance.distanceUnit = "cm";
    auto badUnit = grille;
    badUnit.distanceMm = 10.0;
    badUnit.distanceUnit = "ft";
    ChannelPlacement rear;
    rear.distanceMm = 300.0;
    rear.distanceUnit = "cm";
    // 91 is a finite number, so it passes the check that stops the NaN radius and is refused as a
    // broken rule instead of as invalid.
    auto tooFar = grille;
    tooFar.aimDeg = 91.0;

    using Slot = std::optional<std::string>;
    struct Case
    {
        Id<ChannelTag> channel;
        Slot slot;
        ChannelPlacement placement;
        FailureKind kind;
        std::string reason;
    };
    // The kinds tell the refusals apart: gone for an id that is not there, invalid for input that
    // makes no sense for the channel, rule for values the library's own rules turn down. Slot
    // names are matched exactly, so Grille_A is unknown although grille_a exists.
    const Case cases[] = {
        { Id<ChannelTag> { 999 }, {}, grille, FailureKind::gone, "the channel is not in the library" },
        { file, Slot ("grille_a"), grille, FailureKind::invalid, "an imported IR has no slot" },
        { a, Slot ("grille_b"), grille, FailureKind::invalid, "another channel of the take stands in that slot" },
        { a, Slot ("Grille_A"), grille, FailureKind::invalid, "unknown mic_slot 'Grille_A'" },
        { a, {}, nanRadius, FailureKind::invalid, "the radius is not a finite number" },
        { a, {}, infiniteDistance, FailureKind::invalid, "the distance is not a finite number" },
        { a, {}, badUnit, FailureKind::invalid, "unknown length_unit 'ft'" },
        { a, Slot ("rear"), rear, FailureKind::rule, "a rear mic needs an open back, and the take's rig does not say it is open" },
        { a, {}, tooFar, FailureKind::rule, "a value is outside what the library accepts" },
    };

    // Read once before the loop: a change let through by one case would show in that case and in
    // those after it.
    const auto before = channelRow (a);
    for (const auto& c : cases)
    {
        const auto f = failed (lib().guard ("The channel was not changed", [&] { updateChannel (lib(), c.channel, c.slot, c.placement); }));
        EXPECT_EQ (f.kind, c.kind) << c.reason;
        EXPECT_EQ (f.message, "The channel was not changed: " + c.reason);
        EXPECT_EQ (channelRow (a), before) << c.reason;
    }
}

TEST_F (ChannelQueries, UpdateChannelMovesASlotOrReplacesAnImportsPlacement)
{
    const auto session = addSession();
    const auto capture = addCapture (session, 1);
    addGrille (capture, 1, "grille_a");
    const auto import = addImport (session, 2);
    addImported (import, 1);
    // Both channels are read in full before the change, as the base for the expected values
    // further down.
    const auto a = readChannels (lib(), capture)[0];
    const auto file = readChannels (lib(), import)[0];

    ChannelPlacement grille;
    grille.micModel = Id<MicModelTag> { 2 };
    grille.radiusMm = 10.0;
    grille.aimDeg = 15.0;
    grille.angleDeg = 0.0;
    ASSERT_TRUE (lib().guard ("The channel was not changed", [&] { updateChannel (lib(), a.id, std::string ("grille_c"), grille); }).ok());

    // Only a model and an aim are given. An imported IR may be placed in part, and the fields left
    // out must come back empty.
    ChannelPlacement aimed;
    aimed.micModel = Id<MicModelTag> { 3 };
    aimed.aimDeg = 45.0;
    ASSERT_TRUE (lib().guard ("The channel was not changed", [&] { updateChannel (lib(), file.id, std::nullopt, aimed); }).ok());

    // The expected channel is the old one with just its slot and placement replaced. Comparing
    // whole channels thus also shows that the id, ordinal, input and measurement were left alone.
    auto movedA = a;
    movedA.slot = "grille_c";
    movedA.placement = grille;
    EXPECT_EQ (readChannels (lib(), capture), std::vector<Channel> { movedA });
    auto movedFile = file;
    movedFile.placement = aimed;
    EXPECT_EQ (readChannels (lib(), import), std::vector<Channel> { movedFile });
}

TEST_F (ChannelQueries, DeleteChannelRemovesOnlyAnImportedIr)
{
    const auto session = addSession();
    const auto captured = addGrille (addCapture (session, 1), 1, "grille_a");
    const auto import = addImport (session, 2);
    const auto file = addImported (import, 1);
    // The IR gets audio so that its removal has sample data to take along.
    insertChannelAudio (lib(), file, "ir", 48000, std::vector<float> (16, 0.5f));

    // The channel exists but belongs to a capture, so the refusal is invalid and not gone.
    const auto kept = failed (lib().guard ("The IR was not removed", [&] { deleteChannel (lib(), captured); }));
    EXPECT_EQ (kept.kind, FailureKind::invalid);
    EXPECT_EQ (kept.message, "The IR was not removed: a captured take keeps every channel it recorded");
    const auto gone = failed (lib().guard ("The IR was not removed", [&] { deleteChannel (lib(), Id<ChannelTag> { 999 }); }));
    EXPECT_EQ (gone.message, "The IR was not removed: the channel is not in the library");

    ASSERT_TRUE (lib().guard ("The IR was not removed", [&] { deleteChannel (lib(), file); }).ok());
    EXPECT_TRUE (readChannels (lib(), import).empty());
    // No sample data may outlive its channel. The one channel row still counted below is the
    // captured one.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio_data"), 0);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 1);
}

TEST_F (ChannelQueries, CatalogueListsIgnoreCaseAndNewModelsAreTrimmedUserModels)
{
    for (const auto* name : { "beta", "Alpha", "charlie" })
        exec (std::string ("INSERT INTO amp_model (name, factory) VALUES ('") + name + "', 0)");
    std::vector<std::string> names;
    for (const auto& entry : listCatalog (lib(), Catalog::ampModel))
        names.push_back (entry.name);
    // The list is compared whole, so it also shows that the library starts without amp models of
    // its own.
    EXPECT_EQ (names, (std::vector<std::string> { "Alpha", "beta", "charlie" }));

    const auto mics = lib().guard ("The mic models could not be read", [&] { return listCatalog (lib(), Catalog::micModel); });
    ASSERT_TRUE (mics.ok());
    ASSERT_EQ (mics.value().size(), 35u);
    EXPECT_EQ (mics.value()[0].name, "AKG C414");
    EXPECT_EQ (mics.value()[1].name, "AKG C451B");
    EXPECT_TRUE (mics.value()[0].factory);

    // The spaces in front and the tab behind are cut off before the name is stored, and the model
    // is marked as not a factory one.
    const auto added = lib().guard ("The model was not added", [&] { return addMicModel (lib(), "  My Ribbon\t"); });
    ASSERT_TRUE (added.ok());
    EXPECT_EQ (text ("SELECT name || '/' || factory AS v FROM mic_model WHERE id = " + std::to_string (added.value().value)), "My Ribbon/0");

    struct Case
    {
        const char* name;
        FailureKind kind;
        const char* reason;
    };
    // The first case relies on the model added just above. Names clash regardless of case, with
    // user and factory models alike, and a name of blanks counts as empty because it is trimmed
    // first.
    const Case cases[] = {
        { "MY RIBBON", FailureKind::nameTaken, "the name is taken" },
        { "shure sm57", FailureKind::nameTaken, "the name is taken" },
        { " \t ", FailureKind::invalid, "the name is empty" },
        { "", FailureKind::invalid, "the name is empty" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (lib().guard ("The model was not added", [&] { return addMicModel (lib(), c.name); }));
        EXPECT_EQ (f.kind, c.kind) << c.name;
        EXPECT_EQ (f.message, std::string ("The model was not added: ") + c.reason);
    }
    // The 35 models from the start and the one added make 36, so the refused names left no row.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mic_model"), 36);
}
}
}
