#include "app/migrations/Migrations.h"
#include "kit/sql/StoreProfile.h"
#include "tests/app/migrations/LibraryRows.h"
#include "tests/app/migrations/SchemaStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace vesk::schematest;

// A migrated library holding kLibraryRows; each case runs in a savepoint rolled back afterwards.
class LibraryRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<MigratedStore> (korvell::sql::sqlite::kLibraryProfile, vesk::migrations::migrations());
        store->load (kLibraryRows);
    }

    std::unique_ptr<MigratedStore> store;
};

TEST_F (LibraryRules, LookupsAreNeverReplacedAndKeepTheirCodes)
{
    const Case cases[] = {
        { "a second row with a seeded code", {}, "INSERT INTO instrument (code, label, sort) VALUES ('guitar', 'Guitar', 3)",
          refused ("instrument: a lookup row is never replaced") },
        { "INSERT OR REPLACE onto a seeded id", {}, "INSERT OR REPLACE INTO room_kind (id, code, label, sort) VALUES (4, 'hall', 'hall', 4)",
          refused ("room_kind: a lookup row is never replaced") },
        { "a second size of the same inches", {}, "INSERT INTO speaker_size (inches, label, sort) VALUES (12.0, '12 in', 9)",
          refused ("speaker_size: a lookup row is never replaced") },
        { "a second slope of the same steepness", {}, "INSERT INTO filter_slope (db_per_octave, label, sort) VALUES (24, '24', 9)",
          refused ("filter_slope: a lookup row is never replaced") },
        { "a new code", {}, "INSERT INTO room_kind (code, label, sort) VALUES ('hall', 'hall', 8)", passes() },
        { "a new label and sort", {}, "UPDATE room_kind SET label = 'bed room', sort = 9 WHERE code = 'bedroom'", passes() },
        { "a changed code", {}, "UPDATE room_kind SET code = 'bed' WHERE code = 'bedroom'",
          refused ("room_kind: a lookup row's code and the values the rules read never change") },
        { "a changed id", {}, "UPDATE take_source SET id = 7 WHERE code = 'capture'",
          refused ("take_source: a lookup row's code and the values the rules read never change") },
        { "a slot moved off the grille", {}, "UPDATE mic_slot SET on_grille = 0 WHERE code = 'grille_a'",
          refused ("mic_slot: a lookup row's code and the values the rules read never change") },
        { "millimetres offered for sessions", {}, "UPDATE length_unit SET for_session = 1 WHERE code = 'mm'",
          refused ("length_unit: a lookup row's code and the values the rules read never change") },
        { "an inch of another length", {}, "UPDATE length_unit SET mm_per_unit = 25.0 WHERE code = 'in'",
          refused ("length_unit: a lookup row's code and the values the rules read never change") },
        { "another sample width", {}, "UPDATE sample_format SET bytes_per_sample = 2 WHERE code = 'f32le'",
          refused ("sample_format: a lookup row's code and the values the rules read never change") },
        { "a changed size", {}, "UPDATE speaker_size SET inches = 13.0 WHERE inches = 12.0", refused ("speaker_size: a size never changes") },
        { "a changed slope", {}, "UPDATE filter_slope SET db_per_octave = 18 WHERE db_per_octave = 24", refused ("filter_slope: a slope never changes") },
        { "a code with a capital", {}, "INSERT INTO amp_type (code, label, sort) VALUES ('Valve', 'valve', 4)", checkFails() },
        { "a code with a non-ASCII letter", {}, "INSERT INTO amp_type (code, label, sort) VALUES ('v' || char(228) || 'lve', 'valve', 4)", checkFails() },
        { "an empty label", {}, "INSERT INTO amp_type (code, label, sort) VALUES ('valve', '', 4)", checkFails() },
        { "a lookup row in use", {}, "DELETE FROM length_unit WHERE code = 'cm'", restrictFails() },
        { "a lookup row nobody names", {}, "DELETE FROM room_kind WHERE code = 'garage'", passes() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, EveryLookupGuardsItsRows)
{
    struct Lookup
    {
        std::string table;
        std::string fixedRule;
    };
    const std::string codeRule = ": a lookup row's code and the values the rules read never change";
    const Lookup lookups[] = {
        { "instrument", codeRule }, { "enclosure", codeRule }, { "cab_back", codeRule }, { "amp_type", codeRule },
        { "room_kind", codeRule }, { "mic_slot", codeRule }, { "length_unit", codeRule }, { "take_source", codeRule },
        { "audio_role", codeRule }, { "sample_format", codeRule }, { "speaker_size", ": a size never changes" },
        { "filter_slope", ": a slope never changes" },
    };
    for (const auto& lookup : lookups)
    {
        SCOPED_TRACE (lookup.table);
        // A copy of the first row, id and key included, as INSERT OR REPLACE would write it.
        auto outcome = store->run ("INSERT OR REPLACE INTO " + lookup.table + " SELECT * FROM " + lookup.table + " WHERE id = 1");
        EXPECT_EQ (outcome.message, lookup.table + ": a lookup row is never replaced");
        outcome = store->run ("UPDATE " + lookup.table + " SET id = 100 WHERE id = 1");
        EXPECT_EQ (outcome.message, lookup.table + lookup.fixedRule);
        EXPECT_EQ (store->run ("UPDATE " + lookup.table + " SET label = 'x', sort = 0 WHERE id = 1").code, 0);
    }
}

TEST_F (LibraryRules, CatalogueEntriesStayUnderTheirIds)
{
    const Case cases[] = {
        { "a rename that only changes case", {}, "UPDATE mic_model SET name = 'shure sm57' WHERE name = 'Shure SM57'", passes() },
        { "a new entry differing only in case", {}, "INSERT INTO mic_model (name, factory) VALUES ('SHURE SM57', 0)", uniqueFails() },
        { "a microphone under a new id", {}, "UPDATE mic_model SET id = 1000 WHERE id = 1",
          refused ("mic_model: a catalog entry stays under its id (a rename corrects its name)") },
        { "a speaker under a new id", {}, "UPDATE speaker_model SET id = 1000 WHERE id = 1",
          refused ("speaker_model: a catalog entry stays under its id (a rename corrects its name)") },
        { "a cabinet under a new id", {}, "UPDATE cab_model SET id = 1000 WHERE id = 1",
          refused ("cab_model: a catalog entry stays under its id (a rename corrects its name)") },
        { "an amplifier under a new id", { "INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0)" }, "UPDATE amp_model SET id = 1000",
          refused ("amp_model: a catalog entry stays under its id (a rename corrects its name)") },
        { "a microphone a channel names", {}, "DELETE FROM mic_model WHERE id = 2", restrictFails() },
        { "a cabinet a rig names", { "UPDATE rig SET cab_model_id = 5 WHERE id = 2" }, "DELETE FROM cab_model WHERE id = 5", restrictFails() },
        { "a stock count of ten", {}, "UPDATE cab_model SET speaker_count = 10 WHERE id = 1", checkFails() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, CatalogueRenamesAndDeletes)
{
    store->mustRun ("INSERT INTO cab_model (name, factory) VALUES ('My cab', 0)");
    EXPECT_EQ (store->scalar ("SELECT coalesce(instrument_id, enclosure_id, speaker_count, speaker_size_in, speaker_model_id, cab_back_id, has_tweeter, 'none')"
                              " FROM cab_model WHERE name = 'My cab'"),
               "none");

    // Deleting a speaker drops it from the stock setups that named it.
    store->mustRun ("DELETE FROM speaker_model WHERE name = 'V30'");
    EXPECT_EQ (store->scalar ("SELECT speaker_model_id IS NULL FROM cab_model WHERE name = 'Orange PPC212'"), "1");
    EXPECT_EQ (store->scalar ("SELECT speaker_model_id IS NULL FROM cab_model WHERE name = 'Orange PPC212V'"), "0");

    // A renamed entry keeps the pack's word; an entry deleted takes its spellings with it.
    store->mustRun ("UPDATE mic_model SET name = 'SM57 (Shure)' WHERE id = 1");
    EXPECT_EQ (store->scalar ("SELECT name FROM pack_mic_spelling WHERE mic_model_id = 1"), "shure sm57");
    store->mustRun ("INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (2, 2, 'ORANGE PPC212')");
    store->mustRun ("DELETE FROM cab_model WHERE id = 2");
    EXPECT_EQ (store->number ("SELECT count(*) FROM pack_cab_spelling"), 0);
}

TEST_F (LibraryRules, TextBoundsCountCharactersAndBytes)
{
    // hex(zeroblob(n)) is 2n zeros; replacing each zero by U+1F600 makes 2n four-byte characters.
    const Case cases[] = {
        { "a name with a leading space", {}, "UPDATE session SET name = ' Cab' WHERE id = 1", checkFails() },
        { "a name with a trailing space", {}, "UPDATE session SET name = 'Cab ' WHERE id = 1", checkFails() },
        { "an empty name", {}, "UPDATE session SET author = '' WHERE id = 1", checkFails() },
        { "200 characters", {}, "UPDATE session SET name = hex(zeroblob(100)) WHERE id = 1", passes() },
        { "201 characters", {}, "UPDATE session SET name = hex(zeroblob(100)) || 'x' WHERE id = 1", checkFails() },
        { "200 four-byte characters", {}, "UPDATE session SET name = replace(hex(zeroblob(100)), '0', char(128512)) WHERE id = 1", passes() },
        { "201 four-byte characters", {}, "UPDATE session SET name = replace(hex(zeroblob(100)) || '0', '0', char(128512)) WHERE id = 1", checkFails() },
        { "a catalogue name of 200 four-byte characters", {},
          "INSERT INTO mic_model (name, factory) VALUES (replace(hex(zeroblob(100)), '0', char(128512)), 0)", passes() },
        { "a catalogue name of 201 four-byte characters", {},
          "INSERT INTO mic_model (name, factory) VALUES (replace(hex(zeroblob(100)) || '0', '0', char(128512)), 0)", checkFails() },
        { "notes of spaces only", {}, "UPDATE session SET notes = '   ' WHERE id = 1", checkFails() },
        { "notes of 20000 four-byte characters", {}, "UPDATE session SET notes = replace(hex(zeroblob(10000)), '0', char(128512)) WHERE id = 1", passes() },
        { "notes of 20001 characters", {}, "UPDATE session SET notes = hex(zeroblob(10000)) || 'x' WHERE id = 1", checkFails() },
        { "a short text of one blank", {}, "UPDATE take SET interface = ' ' WHERE id = 1", passes() },
        { "an empty short text", {}, "UPDATE take SET app_version = '' WHERE id = 1", checkFails() },
        { "a file name of 255 four-byte characters", {},
          "UPDATE di_sample SET source_file_name = replace(substr(hex(zeroblob(128)), 2), '0', char(128512))", passes() },
        { "a file name of 256 characters", {}, "UPDATE di_sample SET source_file_name = hex(zeroblob(128))", checkFails() },
        { "a label of 801 bytes", {}, "INSERT INTO room_kind (code, label, sort) VALUES ('hall', hex(zeroblob(400)) || 'x', 8)", checkFails() },
        { "an export word of 32 characters", {}, "UPDATE session SET export_cab = hex(zeroblob(16)) WHERE id = 1", passes() },
        { "an export word of 33 characters", {}, "UPDATE session SET export_cab = hex(zeroblob(16)) || 'A' WHERE id = 1", checkFails() },
        { "an export word with dashes", {}, "UPDATE session SET export_cab = 'Orange-PPC212v' WHERE id = 1", passes() },
        { "an export word of a blank", {}, "UPDATE session SET export_cab = ' ' WHERE id = 1", checkFails() },
        { "an export word with an underscore", {}, "UPDATE session SET export_cab = 'Orange_PPC' WHERE id = 1", checkFails() },
        { "an export word with a non-ASCII letter", {}, "UPDATE session SET export_cab = 'K' || char(246) || 'ln' WHERE id = 1", checkFails() },
        { "no export word", {}, "UPDATE session SET export_cab = NULL WHERE id = 1", passes() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, SessionsRigsAndScans)
{
    const Case cases[] = {
        { "a session in millimetres", {}, "INSERT INTO session (name, author, distance_unit_id) VALUES ('S', 'Ann', 1)",
          refused ("session: the distance unit is not one a session is offered") },
        { "a session in a unit that does not exist", {}, "INSERT INTO session (name, author, distance_unit_id) VALUES ('S', 'Ann', 99)",
          refused ("session: the distance unit is not one a session is offered") },
        { "a session in inches", {}, "INSERT INTO session (name, author, distance_unit_id) VALUES ('S', 'Ann', 3)", passes() },
        { "a session switched to millimetres", {}, "UPDATE session SET distance_unit_id = 1 WHERE id = 1",
          refused ("session: the distance unit is not one a session is offered") },
        { "last_take_number going down", { "UPDATE session SET last_take_number = 5 WHERE id = 4" },
          "UPDATE session SET last_take_number = 4 WHERE id = 4",
          refused ("session: last_take_number never goes down (take numbers are never used twice)") },
        { "last_take_number kept", { "UPDATE session SET last_take_number = 5 WHERE id = 4" }, "UPDATE session SET last_take_number = 5 WHERE id = 4",
          passes() },
        { "the id of a deleted session", { "DELETE FROM session WHERE id = 4" },
          "INSERT INTO session (id, name, author, distance_unit_id) VALUES (4, 'Again', 'Ann', 2)",
          refused ("session: an id is given once, and a row is never replaced") },
        { "INSERT OR REPLACE over a session", {}, "INSERT OR REPLACE INTO session (id, name, author, distance_unit_id) VALUES (1, 'New', 'Ann', 2)",
          refused ("session: an id is given once, and a row is never replaced") },
        { "a session under a new id", {}, "UPDATE session SET id = 99 WHERE id = 4", refused ("session: a session stays under its id") },
        { "a session naming its own rig", {}, "UPDATE session SET rig_id = 2 WHERE id = 1", passes() },
        { "a session naming another session's rig", {}, "UPDATE session SET rig_id = 4 WHERE id = 1", foreignKeyFails() },
        { "a rig no take names", {}, "UPDATE rig SET speaker_count = 2 WHERE id = 2", passes() },
        { "a rig a take names", {}, "UPDATE rig SET speaker_count = 2 WHERE id = 1", refused ("rig: a take references this rig; a change is a new rig") },
        { "a rig a take names, rewritten unchanged", {}, "UPDATE rig SET cab_back_id = cab_back_id WHERE id = 1",
          refused ("rig: a take references this rig; a change is a new rig") },
        { "a rig moved to another session", {}, "UPDATE rig SET session_id = 4 WHERE id = 2", refused ("rig: a rig stays in its session, under its id") },
        { "the id of a deleted rig", { "DELETE FROM rig WHERE id = 3" }, "INSERT INTO rig (id, session_id) VALUES (3, 1)",
          refused ("rig: an id is given once, and a row is never replaced") },
        { "deleting a rig a take names", {}, "DELETE FROM rig WHERE id = 1", foreignKeyFails() },
        { "deleting the rig its session names", { "UPDATE session SET rig_id = 2 WHERE id = 1" }, "DELETE FROM rig WHERE id = 2", foreignKeyFails() },
        { "deleting a rig nothing names", {}, "DELETE FROM rig WHERE id = 2", passes() },
        { "a stated speaker count of ten", {}, "UPDATE rig SET speaker_count = 10 WHERE id = 2", checkFails() },
        { "a size that is not in the list", {}, "UPDATE rig SET speaker_size_in = 11.0 WHERE id = 2", foreignKeyFails() },
        { "a scan on the room slot", {}, "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 5, 0.0, 0.0, 5.0)",
          refused ("session_scan: a scan runs on a grille slot") },
        { "a second scan on grille_a", {}, "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0.0, 0.0, 5.0)",
          refused ("session_scan: a slot has one scan, and it is never replaced") },
        { "a scan on grille_b", {}, "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm, end_mm) VALUES (1, 2, 0.0, 0.0, 5.0, 100.0)",
          passes() },
        { "a scan moved to another slot", {}, "UPDATE session_scan SET slot_id = 2", refused ("session_scan: a scan stays on its session and its slot") },
        { "a scan moved on", {}, "UPDATE session_scan SET current_mm = 10.0", passes() },
        { "a step below a millimetre", {}, "UPDATE session_scan SET step_mm = 0.5", checkFails() },
        { "an end beyond ten metres", {}, "UPDATE session_scan SET end_mm = 10000.5", checkFails() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, TakeNumberIsNeverUsedTwice)
{
    // Session 1 has had takes 1 and 2.
    const auto insert = [this] (int number) {
        return store->run ("INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES (1, " + std::to_string (number)
                           + ", 2, 1700000000000, '0.1.0')");
    };
    EXPECT_EQ (insert (2).message, "take: this number was already used in the session");
    EXPECT_EQ (insert (1).message, "take: this number was already used in the session");
    EXPECT_EQ (insert (3).code, 0);
    EXPECT_EQ (store->number ("SELECT last_take_number FROM session WHERE id = 1"), 3);
    store->mustRun ("DELETE FROM take WHERE session_id = 1 AND number = 3");
    EXPECT_EQ (insert (3).message, "take: this number was already used in the session");
    EXPECT_EQ (insert (5).code, 0);
    EXPECT_EQ (store->number ("SELECT last_take_number FROM session WHERE id = 1"), 5);
    // Numbers belong to their session.
    store->mustRun ("INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES (4, 1, 2, 1700000000000, '0.1.0')");
}

TEST_F (LibraryRules, TakesAndSweeps)
{
    const Case cases[] = {
        { "a capture without an interface", {}, "INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES (1, 10, 1, 1700000000000, '0.1.0')",
          refused ("take: a capture names its interface, a file import names none") },
        { "a file import with an interface", {},
          "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) VALUES (1, 10, 2, 1700000000000, '0.1.0', 'X')",
          refused ("take: a capture names its interface, a file import names none") },
        { "a capture losing its interface", {}, "UPDATE take SET interface = NULL WHERE id = 1",
          refused ("take: a capture names its interface, a file import names none") },
        { "a capture on another interface", {}, "UPDATE take SET interface = 'Other', name = 'Second try', rig_id = 2 WHERE id = 1", passes() },
        { "a renumbered take", {}, "UPDATE take SET number = 9 WHERE id = 1", refused ("take: its id, session, number and source never change") },
        { "a take of another source", {}, "UPDATE take SET source_id = 1 WHERE id = 2", refused ("take: its id, session, number and source never change") },
        { "the id of a deleted take", { "DELETE FROM take WHERE id = 2" },
          "INSERT INTO take (id, session_id, number, source_id, captured_at, app_version) VALUES (2, 1, 10, 2, 1700000000000, '0.1.0')",
          refused ("take: an id is given once, and a row is never replaced") },
        { "a take on another session's rig", {},
          "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES (1, 10, 1, 1700000000000, '0.1.0', 'X', 4)",
          foreignKeyFails() },
        { "a take with a rear mic moved to a closed back",
          { "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (1, 3, 6, 300.0, 2, 3)" },
          "UPDATE take SET rig_id = 2 WHERE id = 1", refused ("take: it has a rear mic, so its rig says the back is open") },
        { "a take with a rear mic losing its rig",
          { "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (1, 3, 6, 300.0, 2, 3)" },
          "UPDATE take SET rig_id = NULL WHERE id = 1", refused ("take: it has a rear mic, so its rig says the back is open") },
        { "a sweep on a file import", {}, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (2, 20.0, 20000.0, 5.0, 1.0)",
          refused ("take_sweep: only a captured take has a sweep") },
        { "a sweep on no take", {}, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (99, 20.0, 20000.0, 5.0, 1.0)",
          refused ("take_sweep: only a captured take has a sweep") },
        { "a sweep that falls", {}, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (3, 200.0, 100.0, 5.0, 1.0)", checkFails() },
        { "a sweep moved to another take", {}, "UPDATE take_sweep SET take_id = 3", refused ("take_sweep: a sweep stays on its take") },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, ChannelPlacements)
{
    const Case cases[] = {
        { "an imported IR on a capture", {}, "INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (1, 3, 'x.wav')",
          refused ("take_channel: a captured channel belongs to a capture, an imported IR to a file import") },
        { "a captured channel on a file import", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (2, 2, 1, 10.0, 0.0, 0.0, 1)",
          refused ("take_channel: a captured channel belongs to a capture, an imported IR to a file import") },
        { "a grille mic without a radius", {}, "INSERT INTO take_channel (take_id, ordinal, slot_id, aim_deg, angle_deg, input_channel) VALUES (1, 3, 3, 0.0, 0.0, 3)",
          refused ("take_channel: a grille slot has a radius, any other placement has none") },
        { "an imported IR with a radius", {}, "INSERT INTO take_channel (take_id, ordinal, radius_mm, source_file_name) VALUES (2, 2, 10.0, 'b.wav')",
          refused ("take_channel: a grille slot has a radius, any other placement has none") },
        { "a grille mic losing its radius", {}, "UPDATE take_channel SET radius_mm = NULL WHERE id = 1",
          refused ("take_channel: a grille slot has a radius, any other placement has none") },
        { "a rear mic with an aim", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, aim_deg, distance_mm, distance_unit_id, input_channel) VALUES (1, 3, 6, 10.0, 300.0, 2, 3)",
          refused ("take_channel: a grille mic has an aim, a room or rear mic has none") },
        { "a room mic given an aim", {}, "UPDATE take_channel SET aim_deg = 10.0 WHERE id = 2",
          refused ("take_channel: a grille mic has an aim, a room or rear mic has none") },
        { "an imported IR with an aim", {}, "INSERT INTO take_channel (take_id, ordinal, aim_deg, source_file_name) VALUES (2, 2, 10.0, 'b.wav')", passes() },
        { "a grille mic without a position angle", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, input_channel) VALUES (1, 3, 3, 10.0, 0.0, 3)",
          refused ("take_channel: a grille placement has a position angle, any other has none") },
        { "a grille mic losing its position angle", {}, "UPDATE take_channel SET angle_deg = NULL WHERE id = 1",
          refused ("take_channel: a grille placement has a position angle, any other has none") },
        { "an angle of a full turn", {}, "UPDATE take_channel SET angle_deg = 360.0 WHERE id = 1", checkFails() },
        { "a rear mic without a distance", {}, "INSERT INTO take_channel (take_id, ordinal, slot_id, input_channel) VALUES (1, 3, 6, 3)",
          refused ("take_channel: a room or rear mic states its distance") },
        { "a room mic losing its distance", {}, "UPDATE take_channel SET distance_mm = NULL, distance_unit_id = NULL WHERE id = 2",
          refused ("take_channel: a room or rear mic states its distance") },
        { "a distance without its unit", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, distance_mm, input_channel) VALUES (1, 3, 3, 1.0, 0.0, 0.0, 100.0, 3)",
          checkFails() },
        { "a channel with an input and a file", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel, source_file_name) VALUES (1, 3, 3, 1.0, 0.0, 0.0, 3, 'x.wav')",
          checkFails() },
        { "an input without a slot", {}, "INSERT INTO take_channel (take_id, ordinal, input_channel) VALUES (1, 3, 3)", checkFails() },
        { "a grille mic moved to another grille slot", {}, "UPDATE take_channel SET slot_id = 3, mic_model_id = 2 WHERE id = 1", passes() },
        { "a rear mic on a take whose rig states no back",
          { "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES (1, 3, 1, 1700000000000, '0.1.0', 'X', 3)" },
          "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (4, 1, 6, 300.0, 2, 1)",
          refused ("take_channel: a rear mic needs an open back, and the take's rig does not say it is open") },
        { "a rear mic on a take without a rig",
          { "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) VALUES (1, 3, 1, 1700000000000, '0.1.0', 'X')" },
          "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (4, 1, 6, 300.0, 2, 1)",
          refused ("take_channel: a rear mic needs an open back, and the take's rig does not say it is open") },
        { "a rear mic behind an open back", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (1, 3, 6, 300.0, 2, 3)", passes() },
        { "a room mic moved behind a closed back",
          { "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES (1, 3, 1, 1700000000000, '0.1.0', 'X', 2)",
            "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) VALUES (4, 1, 5, 300.0, 2, 1)" },
          "UPDATE take_channel SET slot_id = 6 WHERE take_id = 4",
          refused ("take_channel: a rear mic needs an open back, and the take's rig does not say it is open") },
        { "a ninth channel",
          { "INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (2, 2, '2.wav'), (2, 3, '3.wav'), (2, 4, '4.wav'), (2, 5, '5.wav'),"
            " (2, 6, '6.wav'), (2, 7, '7.wav'), (2, 8, '8.wav')" },
          "INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (2, 9, '9.wav')", refused ("take_channel: a take holds eight channels at most") },
        { "a second channel with the same ordinal", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (1, 1, 3, 1.0, 0.0, 0.0, 3)",
          refused ("take_channel: an id is given once, and a channel is never replaced") },
        { "a second channel on the same slot", {},
          "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (1, 3, 1, 1.0, 0.0, 0.0, 3)",
          refused ("take_channel: an id is given once, and a channel is never replaced") },
        { "the id of a deleted channel", { "DELETE FROM take_channel WHERE id = 3" },
          "INSERT INTO take_channel (id, take_id, ordinal, source_file_name) VALUES (3, 2, 5, 'x.wav')",
          refused ("take_channel: an id is given once, and a channel is never replaced") },
        { "a channel moved onto another's slot", {}, "UPDATE take_channel SET slot_id = 1 WHERE id = 5", uniqueFails() },
        { "a channel on another input", {}, "UPDATE take_channel SET input_channel = 5 WHERE id = 1",
          refused ("take_channel: its id, take, ordinal, input and file never change") },
        { "an imported IR from another file", {}, "UPDATE take_channel SET source_file_name = 'other.wav' WHERE id = 3",
          refused ("take_channel: its id, take, ordinal, input and file never change") },
        { "a measurement of an imported IR", {},
          "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (3, -6.0, 40.0, 0, 0, 0, 0)",
          refused ("channel_measurement: only a captured channel is measured") },
        { "a measurement of an unmeasurable SNR", {},
          "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (2, -6.0, 40.0, 0, 0, 0, 0)",
          passes() },
        { "a measurement moved to another channel", {}, "UPDATE channel_measurement SET channel_id = 2",
          refused ("channel_measurement: a measurement stays on its channel") },
        { "a negative delay", {}, "UPDATE channel_measurement SET delay_samples = -1", checkFails() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, AudioIsWrittenOnceAndGoesWithItsChannel)
{
    const Case cases[] = {
        { "a raw recording of an imported IR", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (3, 1, 1, 48000, 4)",
          refused ("audio: only a captured channel has a raw recording") },
        { "a raw recording of a captured channel", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 1, 1, 48000, 96000)",
          passes() },
        { "an IR at another rate than the take's", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 2, 1, 44100, 4)",
          refused ("audio: every channel of a take has the same sample rate") },
        { "a raw recording at another rate than the take's IR", {},
          "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 1, 1, 44100, 4)",
          refused ("audio: every channel of a take has the same sample rate") },
        { "a raw recording in a session opened from a pack", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (4, 1, 1, 48000, 4)",
          refused ("audio: a session opened from a pack holds no recordings; capture into a session of your own") },
        { "an IR in a session opened from a pack", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (4, 2, 1, 44100, 4)",
          passes() },
        { "a second IR of a channel", {}, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 2, 1, 48000, 4)",
          refused ("audio: a recording is written once, never replaced") },
        { "the id of a deleted audio row", { "DELETE FROM take_channel WHERE id = 1" },
          "INSERT INTO audio (id, channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 2, 2, 1, 48000, 4)",
          refused ("audio: a recording is written once, never replaced") },
        { "a changed description", {}, "UPDATE audio SET frames = 8", refused ("audio: written once with its samples, never changed") },
        { "a description deleted alone", {}, "DELETE FROM audio WHERE id = 1", refused ("audio: a recording goes only with its channel") },
        { "samples of the right length", { "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 2, 1, 48000, 4)" },
          "INSERT INTO audio_data (audio_id, samples) VALUES (2, zeroblob(16))", passes() },
        { "one byte too many", { "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 2, 1, 48000, 4)" },
          "INSERT INTO audio_data (audio_id, samples) VALUES (2, zeroblob(17))",
          refused ("audio_data: the byte count is not frames x bytes per sample of its audio row") },
        { "one byte too few", { "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 2, 1, 48000, 4)" },
          "INSERT INTO audio_data (audio_id, samples) VALUES (2, zeroblob(15))",
          refused ("audio_data: the byte count is not frames x bytes per sample of its audio row") },
        { "samples of no audio row", {}, "INSERT INTO audio_data (audio_id, samples) VALUES (99, zeroblob(16))",
          refused ("audio_data: the byte count is not frames x bytes per sample of its audio row") },
        { "samples written twice", {}, "INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(16))",
          refused ("audio_data: samples are written once, never replaced") },
        { "samples rewritten", {}, "UPDATE audio_data SET samples = zeroblob(16)", refused ("audio_data: samples are written once, never changed") },
        { "samples deleted alone", {}, "DELETE FROM audio_data", refused ("audio_data: samples go only with their audio row") },
        { "a channel deleted with its audio", {}, "DELETE FROM take_channel WHERE id = 1", passes() },
    };
    store->expectCases (cases);

    // The delete cascades through the guards: the channel takes its description and its bytes.
    store->mustRun ("DELETE FROM take_channel WHERE id = 1");
    EXPECT_EQ (store->number ("SELECT (SELECT count(*) FROM audio) + (SELECT count(*) FROM audio_data) + (SELECT count(*) FROM channel_measurement)"), 0);
}

TEST_F (LibraryRules, MixesAndTheAuthorsLocks)
{
    const Case cases[] = {
        { "a strip on a channel of another take", {},
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (1, 3, 1, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
          foreignKeyFails() },
        { "a strip claiming the channel's take", {},
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (1, 3, 2, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
          foreignKeyFails() },
        { "a strip at the fader's top and bottom", {},
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (1, 2, 1, 6.0, -180.0, 2.0, 1, 1, 1, 2000.0, 96, 1, 500.0, 6); UPDATE mix_strip SET gain_db = -24.0, hpf_hz = 20.0, lpf_hz = 20000.0 WHERE channel_id = 2",
          passes() },
        { "a gain above the fader", {}, "UPDATE mix_strip SET gain_db = 6.01 WHERE mix_id = 1", checkFails() },
        { "a high-pass below 20 Hz", {}, "UPDATE mix_strip SET hpf_hz = 19.9 WHERE mix_id = 1", checkFails() },
        { "a low-pass above 20 kHz", {}, "UPDATE mix_strip SET lpf_hz = 20000.1 WHERE mix_id = 1", checkFails() },
        { "a shift beyond 2 ms", {}, "UPDATE mix_strip SET shift_ms = -2.1 WHERE mix_id = 1", checkFails() },
        { "a phase beyond half a turn", {}, "UPDATE mix_strip SET phase_deg = 180.5 WHERE mix_id = 1", checkFails() },
        { "a slope the filters do not run", {}, "UPDATE mix_strip SET hpf_slope_db = 18 WHERE mix_id = 1", foreignKeyFails() },
        { "a master gain above the fader", {}, "UPDATE mix_master SET gain_db = 6.01 WHERE mix_id = 1", checkFails() },
        { "two mixes whose names differ in case", {}, "INSERT INTO mix (take_id, name, from_pack) VALUES (1, 'blend', 0)", passes() },
        { "two mixes of the same name", {}, "INSERT INTO mix (take_id, name, from_pack) VALUES (1, 'Blend', 0)", uniqueFails() },
        { "the guitarist's mix renamed", {}, "UPDATE mix SET name = 'Blend 2' WHERE id = 1", passes() },
        { "the guitarist's mix saved again", {},
          "DELETE FROM mix_strip WHERE mix_id = 1;"
          " INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (1, 1, 1, -1.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12); UPDATE mix_master SET gain_db = 2.0 WHERE mix_id = 1",
          passes() },
        { "the guitarist's mix deleted", {}, "DELETE FROM mix WHERE id = 1", passes() },
        { "the guitarist's mix made the author's", {}, "UPDATE mix SET from_pack = 1 WHERE id = 1",
          refused ("mix: a mix stays on its take, under its id, the author's or the guitarist's") },
        { "a mix moved to another take", {}, "UPDATE mix SET take_id = 2 WHERE id = 1",
          refused ("mix: a mix stays on its take, under its id, the author's or the guitarist's") },
        { "a strip moved to another channel", {}, "UPDATE mix_strip SET channel_id = 2 WHERE mix_id = 1",
          refused ("mix_strip: a strip stays on its mix and its channel") },
        { "a master moved to another mix", {}, "UPDATE mix_master SET mix_id = 3 WHERE mix_id = 1", refused ("mix_master: a master stays on its mix") },
        { "an author's mix gets its strips before its master", { "INSERT INTO mix (take_id, name, from_pack) VALUES (3, 'Author 2', 1)" },
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (3, 5, 3, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
          passes() },
        { "a strip after the author's master", {},
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (2, 5, 3, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
          refused ("mix_strip: the author's mix from a pack never changes; save the change as a mix of your own") },
        { "the author's mix renamed", {}, "UPDATE mix SET name = 'Mine' WHERE id = 2",
          refused ("mix: the author's mix from a pack never changes; save the change as a mix of your own") },
        { "the author's strip changed", {}, "UPDATE mix_strip SET gain_db = 0.0 WHERE mix_id = 2",
          refused ("mix_strip: the author's mix from a pack never changes; save the change as a mix of your own") },
        { "the author's master changed", {}, "UPDATE mix_master SET gain_db = 0.0 WHERE mix_id = 2",
          refused ("mix_master: the author's mix from a pack never changes; save the change as a mix of your own") },
        { "the author's strip deleted", {}, "DELETE FROM mix_strip WHERE mix_id = 2",
          refused ("mix_strip: the author's mix from a pack goes only with its take") },
        { "a channel of the author's mix deleted", {}, "DELETE FROM take_channel WHERE id = 4",
          refused ("mix_strip: the author's mix from a pack goes only with its take") },
        { "the author's master deleted", {}, "DELETE FROM mix_master WHERE mix_id = 2",
          refused ("mix_master: the author's mix from a pack goes only with its take") },
        { "the author's mix deleted", {}, "DELETE FROM mix WHERE id = 2", refused ("mix: the author's mix from a pack goes only with its take") },
    };
    store->expectCases (cases);

    // Its take takes the whole author's mix with it.
    store->mustRun ("DELETE FROM take WHERE id = 3");
    EXPECT_EQ (store->number ("SELECT (SELECT count(*) FROM mix WHERE id = 2) + (SELECT count(*) FROM mix_strip WHERE mix_id = 2)"
                              " + (SELECT count(*) FROM mix_master WHERE mix_id = 2)"),
               0);
}

TEST_F (LibraryRules, DiSamples)
{
    const Case cases[] = {
        { "mono samples of the right length", { "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Clip', 1, 1, 44100, 5)" },
          "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (2, zeroblob(20))", passes() },
        { "one byte too many", { "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Clip', 1, 2, 44100, 5)" },
          "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (2, zeroblob(41))",
          refused ("di_sample_data: the byte count is not frames x channels x bytes per sample") },
        { "mono bytes for a stereo clip", { "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Clip', 1, 2, 44100, 5)" },
          "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (2, zeroblob(20))",
          refused ("di_sample_data: the byte count is not frames x channels x bytes per sample") },
        { "samples of no clip", {}, "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (99, zeroblob(4))",
          refused ("di_sample_data: the byte count is not frames x channels x bytes per sample") },
        { "a second clip of the same name", {}, "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Riff', 1, 1, 44100, 5)",
          refused ("di_sample: an id is given once, and a row is never replaced") },
        { "three channels", {}, "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Clip', 1, 3, 44100, 5)", checkFails() },
        { "a renamed clip", {}, "UPDATE di_sample SET name = 'Riff 2', source_file_name = 'riff.flac'", passes() },
        { "a clip of another length", {}, "UPDATE di_sample SET frames = 4", refused ("di_sample: its id, format, channels, rate and length never change") },
        { "samples written twice", {}, "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (1, zeroblob(24))",
          refused ("di_sample_data: samples are written once, never replaced") },
        { "samples rewritten", {}, "UPDATE di_sample_data SET samples = zeroblob(24)", refused ("di_sample_data: samples are written once, never changed") },
        { "samples deleted alone", {}, "DELETE FROM di_sample_data", refused ("di_sample_data: samples go only with their DI sample") },
    };
    store->expectCases (cases);

    store->mustRun ("DELETE FROM di_sample");
    EXPECT_EQ (store->number ("SELECT count(*) FROM di_sample_data"), 0);
}

TEST_F (LibraryRules, PackOriginsCardsAndSpellings)
{
    const Case cases[] = {
        { "the same pack opened into a second session", {},
          "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, made_with_version, made_at, file_name)"
          " VALUES (4, zeroblob(32), zeroblob(16), 1, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack copy.cabpack')",
          refused ("pack_origin: a pack is opened into one session, and a row is never replaced") },
        { "another pack", {},
          "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, made_with_version, made_at, file_name)"
          " VALUES (4, CAST(x'01' || zeroblob(31) AS BLOB), zeroblob(16), 2, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.zip')",
          passes() },
        { "a seal of 31 bytes", {},
          "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, made_with_version, made_at, file_name)"
          " VALUES (4, zeroblob(31), zeroblob(16), 1, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.zip')",
          checkFails() },
        { "an origin on a session packs are made of", {},
          "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, made_with_version, made_at, file_name)"
          " VALUES (3, CAST(x'01' || zeroblob(31) AS BLOB), zeroblob(16), 1, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.zip')",
          refused ("pack_origin: a session packs are made of is not an opened pack") },
        { "a changed origin", {}, "UPDATE pack_origin SET title = 'Other'", refused ("pack_origin: where a session came from never changes") },
        { "a card on an opened pack", {}, "INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES (2, zeroblob(16), 'Again', 'CC0', 0)",
          refused ("pack_card: a session opened from a pack is not packed again") },
        { "a second card", {}, "INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES (3, zeroblob(16), 'Again', 'CC0', 0)",
          refused ("pack_card: a session has one card, and it is never replaced") },
        { "a card on a session of one's own", {},
          "INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES (4, zeroblob(16), 'New', 'CC0', 0)", passes() },
        { "a revision raised", {}, "UPDATE pack_card SET last_revision = 3, title = 'My pack 2', licence = 'MIT', credits = 'Thanks'", passes() },
        { "a revision lowered", {}, "UPDATE pack_card SET last_revision = 1", refused ("pack_card: the revision never goes down") },
        { "a card under a new uid", {}, "UPDATE pack_card SET pack_uid = CAST(x'01' || zeroblob(15) AS BLOB)",
          refused ("pack_card: a card stays on its session, under the uid its re-issues keep") },
        { "a card moved to another session", {}, "UPDATE pack_card SET session_id = 4",
          refused ("pack_card: a card stays on its session, under the uid its re-issues keep") },
        { "a spelling on a session not opened from a pack", {}, "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (1, 2, 'Shure SM58')",
          foreignKeyFails() },
        { "a microphone's spelling in another case", {}, "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (2, 2, 'SHURE sm58')", passes() },
        { "a microphone's spelling of another name", {}, "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (2, 2, 'Shure SM57')",
          refused ("pack_mic_spelling: the pack's word is the entry's name, without regard to case") },
        { "a cabinet's spelling in another case", {}, "INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (2, 1, 'orange ppc212v')", passes() },
        { "a cabinet's spelling of another name", {}, "INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (2, 1, 'Orange PPC212')",
          refused ("pack_cab_spelling: the pack's word is the entry's name, without regard to case") },
        { "a speaker's spelling in another case", {}, "INSERT INTO pack_speaker_spelling (session_id, speaker_model_id, name) VALUES (2, 1, 'v30')", passes() },
        { "a speaker's spelling of another name", {}, "INSERT INTO pack_speaker_spelling (session_id, speaker_model_id, name) VALUES (2, 1, 'V31')",
          refused ("pack_speaker_spelling: the pack's word is the entry's name, without regard to case") },
        { "an amplifier's spelling in another case", { "INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0)" },
          "INSERT INTO pack_amp_spelling (session_id, amp_model_id, name) VALUES (2, 1, 'PLEXI')", passes() },
        { "an amplifier's spelling of another name", { "INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0)" },
          "INSERT INTO pack_amp_spelling (session_id, amp_model_id, name) VALUES (2, 1, 'Plexi 2')",
          refused ("pack_amp_spelling: the pack's word is the entry's name, without regard to case") },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, SpellingsAreWrittenOnceAndStay)
{
    store->mustRun ("INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0);"
                    " INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (2, 1, 'ORANGE PPC212V');"
                    " INSERT INTO pack_speaker_spelling (session_id, speaker_model_id, name) VALUES (2, 1, 'v30');"
                    " INSERT INTO pack_amp_spelling (session_id, amp_model_id, name) VALUES (2, 1, 'plexi')");
    const Case cases[] = {
        { "a microphone's second word", {}, "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (2, 1, 'SHURE SM57')",
          refused ("pack_mic_spelling: an entry has one word a session, and it is never replaced") },
        { "a cabinet's second word", {}, "INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (2, 1, 'orange ppc212v')",
          refused ("pack_cab_spelling: an entry has one word a session, and it is never replaced") },
        { "a speaker's second word", {}, "INSERT INTO pack_speaker_spelling (session_id, speaker_model_id, name) VALUES (2, 1, 'V30')",
          refused ("pack_speaker_spelling: an entry has one word a session, and it is never replaced") },
        { "an amplifier's second word", {}, "INSERT INTO pack_amp_spelling (session_id, amp_model_id, name) VALUES (2, 1, 'PLEXI')",
          refused ("pack_amp_spelling: an entry has one word a session, and it is never replaced") },
        { "a microphone's word changed", {}, "UPDATE pack_mic_spelling SET name = 'SHURE SM57'", refused ("pack_mic_spelling: the pack's word never changes") },
        { "a cabinet's word changed", {}, "UPDATE pack_cab_spelling SET name = 'orange ppc212v'", refused ("pack_cab_spelling: the pack's word never changes") },
        { "a speaker's word changed", {}, "UPDATE pack_speaker_spelling SET name = 'V30'", refused ("pack_speaker_spelling: the pack's word never changes") },
        { "an amplifier's word changed", {}, "UPDATE pack_amp_spelling SET name = 'PLEXI'", refused ("pack_amp_spelling: the pack's word never changes") },
        { "a microphone's word deleted alone", {}, "DELETE FROM pack_mic_spelling",
          refused ("pack_mic_spelling: the pack's word goes only with the session's origin or with the entry") },
        { "a cabinet's word deleted alone", {}, "DELETE FROM pack_cab_spelling",
          refused ("pack_cab_spelling: the pack's word goes only with the session's origin or with the entry") },
        { "a speaker's word deleted alone", {}, "DELETE FROM pack_speaker_spelling",
          refused ("pack_speaker_spelling: the pack's word goes only with the session's origin or with the entry") },
        { "an amplifier's word deleted alone", {}, "DELETE FROM pack_amp_spelling",
          refused ("pack_amp_spelling: the pack's word goes only with the session's origin or with the entry") },
        { "an unused amplifier deleted with its word", {}, "DELETE FROM amp_model", passes() },
    };
    store->expectCases (cases);
}

TEST_F (LibraryRules, DeletingSessionsCascadesThroughEveryGuard)
{
    // The opened pack: its origin, spellings, takes and the author's locked mix go in one statement.
    store->mustRun ("DELETE FROM session WHERE id = 2");
    EXPECT_EQ (store->number ("SELECT (SELECT count(*) FROM pack_origin) + (SELECT count(*) FROM pack_mic_spelling) + (SELECT count(*) FROM mix WHERE from_pack = 1)"
                              " + (SELECT count(*) FROM take WHERE session_id = 2) + (SELECT count(*) FROM rig WHERE session_id = 2)"),
               0);

    // Every session with its rigs (the take's and the session's own), scans, takes, sweeps,
    // channels, measurements, audio and its bytes, mixes and cards.
    store->mustRun ("UPDATE session SET rig_id = 2 WHERE id = 1");
    store->mustRun ("DELETE FROM session");
    for (const auto* table : { "session", "rig", "session_scan", "take", "take_sweep", "take_channel", "channel_measurement", "audio", "audio_data", "mix",
                               "mix_strip", "mix_master", "pack_origin", "pack_card", "pack_mic_spelling" })
        EXPECT_EQ (store->number (std::string ("SELECT count(*) FROM ") + table), 0) << table;
    EXPECT_EQ (store->number ("SELECT count(*) FROM mic_model"), 35);
    EXPECT_EQ (store->number ("SELECT count(*) FROM di_sample_data"), 1);
}

} // namespace
