/*
 * Migrates an empty file to the pack schema and checks its structure, its lookup tables against
 * those of the library, and the rules that refuse bad rows. The structural tests build a bare
 * store with makePack. The rule tests use the PackRules fixture, which also loads kPackRows, and
 * feed tables of cases to expectCases: a label, preparing statements, the statement under test and
 * the outcome expected. Most cases differ from a valid row in one respect, so the outcome points
 * to a single rule. Both schemas are migrated side by side where the lookups are compared.
 */
#include "app/migrations/Migrations.h"
#include "app/migrations/PackMigrations.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"
#include "tests/app/migrations/SchemaStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace
{

using namespace vesk::schematest;
namespace sql = korvell::sql;

MigratedStore makePack()
{
    return MigratedStore (sql::sqlite::kPackProfile, vesk::packmigrations::migrations());
}

// A pack that meets every rule. Lookup ids follow the seeding order (see the library rows):
// length_unit cm 2; mic_slot grille_a 1, grille_b 2, room 5, rear 6; cab_back closed 1, open 2.
// Rig 1 has an open back, rig 2 a closed one; take 1 (#1, rig 1) holds channel 1 (grille_a) with
// an IR of 4 frames at 48 kHz and the author's mix 1 with a strip and a master; take 2 (#2, rig 2)
// holds channel 2 (grille_a) without an IR.
constexpr std::string_view kPackRows = R"SQL(
INSERT INTO mic_model (name) VALUES ('Shure SM57');
INSERT INTO cab_model (name) VALUES ('Orange PPC212');
INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, made_with_version, made_at) VALUES (1, zeroblob(16), 1, 'Pack', 'Ann', 2, 'CC0', '0.1.0', 1700000000000);
INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, 2, 2, 12.0, 0);
INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, 1, 4, 12.0, 0);
INSERT INTO take (number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 1700000000000, '0.1.0', 'Interface X', 1, 20.0, 20000.0, 5.0, 1.0);
INSERT INTO take (number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (2, 1700000000000, '0.1.0', 'Interface X', 2, 20.0, 20000.0, 5.0, 1.0);
INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 1, 1, 1, 25.0, 0.0, 0.0, 10.0, 2, 1, -6.0, 40.0, 60.0, 256, 12, 0, 4);
INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, ir_len) VALUES (2, 1, 1, 1, 25.0, 0.0, 0.0, 10.0, 2, 1, -6.0, 40.0, NULL, 256, 12, 0, 4);
INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (1, 48000, 4, zeroblob(16));
INSERT INTO mix (take_id, name) VALUES (1, 'Author');
INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (1, 1, 1, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12);
INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (1, 0.0, 0, 80.0, 24, 0, 8000.0, 12);
INSERT INTO pack_seal (content_sha256) VALUES (zeroblob(32));
)SQL";

// Holds both schemas to the same shape: one migration, version 1, with a name that ends up in
// schema_migrations.
TEST (SchemaChains, EachIsOneScriptBuiltOnce)
{
    struct Chain
    {
        std::span<const sql::Migration> (*migrations)();
        std::string_view name;
    };
    for (const Chain chain : { Chain { vesk::migrations::migrations, "library" }, Chain { vesk::packmigrations::migrations, "pack" } })
    {
        const auto first = chain.migrations();
        // ASSERT rather than EXPECT, because the lines below index the first element and must not
        // run on an empty span.
        ASSERT_EQ (first.size(), 1u);
        EXPECT_EQ (first[0].version, 1);
        EXPECT_EQ (first[0].name, chain.name);
        EXPECT_FALSE (first[0].sql.empty());
        // The same address from a second call shows that the span views storage that outlives the
        // call and is not rebuilt each time.
        EXPECT_EQ (chain.migrations().data(), first.data());
    }
}

TEST (PackSchema, EmptyFileMigratesToEveryTableIndexAndTrigger)
{
    MigratedStore store = makePack();
    EXPECT_EQ (store.objectCounts(), "22 20 34");
    // SQLite creates sqlite_sequence as soon as a table uses AUTOINCREMENT, so its absence shows
    // that no pack table does. The library differs here: its file does contain that table.
    EXPECT_EQ (store.number ("SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_sequence'"), 0);
    EXPECT_EQ (store.number ("SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND strict = 0 AND name NOT LIKE 'sqlite_%'"), 0);
    // The pack reader refuses longer SQL texts.
    EXPECT_EQ (store.scalar ("SELECT coalesce(group_concat(name, ','), '') FROM sqlite_schema WHERE length(CAST(sql AS BLOB)) > 4096"), "");
    EXPECT_EQ (store.scalar ("SELECT version || ' ' || name FROM schema_migrations"), "1 pack");
    // Zero means that auto-vacuum is off.
    EXPECT_EQ (store.number ("SELECT * FROM pragma_auto_vacuum"), 0);

    store.close();
    // Opens the closed file again and plans against the same chain: a pack that was just migrated
    // must have nothing pending.
    auto db = sql::sqlite::openStore (store.path(), sql::sqlite::kPackProfile, sql::sqlite::OpenMode::readWrite);
    EXPECT_TRUE (sql::migrate (db, sql::sqlite::kPackProfile, vesk::packmigrations::migrations()).pending.empty());
}

// Every row of a table in id order, every column but the stamps, as SQLite gives the values as text.
std::string rowsOf (MigratedStore& store, const std::string& table)
{
    std::string columns;
    // The column list is read from the table itself, so a column added to a lookup joins the
    // comparison without a change here. Ordering by cid gives the order of declaration.
    korvell::sql::sqlite::Statement names (store.db(), "SELECT name FROM pragma_table_info(:table) ORDER BY cid");
    names.bind (":table", table);
    while (names.step())
    {
        const auto name = names.getText ("name");
        // The two stores are migrated at different moments, so their stamps may differ although
        // the seeded rows agree.
        if (name == "created_at" || name == "updated_at")
            continue;
        // Adds one SQL expression per column that prints name=value and a space, joined to the
        // previous ones by ||. A table with the columns id and code would give lines such as "id=1
        // code=guitar ". The coalesce matters: a single NULL column would turn the whole line into
        // NULL, and group_concat leaves NULLs out, so the row would vanish from the comparison
        // unnoticed.
        columns += (columns.empty() ? "" : " || ") + std::string ("'") + name + "=' || coalesce(CAST(\"" + name
                   + "\" AS TEXT), 'NULL') || ' '";
    }
    // The table needs an id column to sort by, and its name is pasted between double quotes, so it
    // has to be a plain name. char(10) ends each row with a newline, which keeps a failing
    // comparison readable.
    return store.scalar ("SELECT group_concat(line, '') FROM (SELECT " + columns + " || char(10) AS line FROM \"" + table
                         + "\" ORDER BY id)");
}

TEST (PackSchema, LookupsAreTheLibrarysTablesAndRows)
{
    MigratedStore pack = makePack();
    MigratedStore library (sql::sqlite::kLibraryProfile, vesk::migrations::migrations());
    for (const std::string table : { "instrument", "enclosure", "cab_back", "amp_type", "room_kind", "mic_slot", "length_unit", "speaker_size", "filter_slope" })
    {
        // Compares the stored CREATE TABLE text, so even a difference in spacing or in a comment
        // inside the statement fails.
        const std::string definition = "SELECT sql FROM sqlite_schema WHERE name = '" + table + "'";
        EXPECT_EQ (pack.scalar (definition), library.scalar (definition)) << table;
        const auto rows = rowsOf (pack, table);
        // Two empty tables would compare equal, so the rows must exist before their equality says
        // anything.
        EXPECT_FALSE (rows.empty()) << table;
        EXPECT_EQ (rows, rowsOf (library, table)) << table;
    }
}

// GoogleTest constructs a new fixture for each TEST_F, so every rule test starts from a freshly
// migrated store with kPackRows in it.
class PackRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<MigratedStore> (sql::sqlite::kPackProfile, vesk::packmigrations::migrations());
        // Loading has to follow the migration, which creates the tables and seeds the lookup ids
        // that the rows refer to. Rigs, takes and channels are inserted without ids and numbered
        // in insertion order, so reordering kPackRows changes what the ids in the cases below
        // stand for.
        store->load (kPackRows);
    }

    // Held by pointer because the store is built in SetUp, not in the fixture's constructor.
    std::unique_ptr<MigratedStore> store;
};

// Length units are 1 for mm, 2 for cm and 3 for inches. The seeded for_session flag is 0 for mm
// alone, which is why the card may switch to 3 but not to 1.
TEST_F (PackRules, CardAndSealAreSingleRows)
{
    // The second card and the second seal leave out their id, so SQLite assigns the next one, 2,
    // and the check on the id refuses it. Where another rule is meant, the existing row is deleted
    // first: otherwise the seal of 33 bytes would fail for being a second seal, whatever its size.
    // The long title is built from hex(zeroblob(100)), which gives 200 zeros; one more makes 201,
    // and replace() turns each into a character of four UTF-8 bytes.
    const Case cases[] = {
        { "a card with id 2", {}, "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, made_with_version, made_at)"
                                  " VALUES (2, zeroblob(16), 1, 'Pack', 'Ann', 2, 'CC0', '0.1.0', 1700000000000)",
          checkFails() },
        { "a second card", {}, "INSERT INTO pack (uid, revision, title, author, distance_unit_id, licence, made_with_version, made_at)"
                               " VALUES (zeroblob(16), 1, 'Pack', 'Ann', 2, 'CC0', '0.1.0', 1700000000000)",
          checkFails() },
        { "a second seal", {}, "INSERT INTO pack_seal (content_sha256) VALUES (zeroblob(32))", checkFails() },
        { "a seal of 33 bytes", { "DELETE FROM pack_seal" }, "INSERT INTO pack_seal (content_sha256) VALUES (zeroblob(33))", checkFails() },
        { "a uid of 15 bytes", {}, "UPDATE pack SET uid = zeroblob(15)", checkFails() },
        { "a card in millimetres", { "DELETE FROM pack" },
          "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, made_with_version, made_at)"
          " VALUES (1, zeroblob(16), 1, 'Pack', 'Ann', 1, 'CC0', '0.1.0', 1700000000000)",
          refused ("pack: the distance unit is not one a session is offered") },
        { "a card switched to millimetres", {}, "UPDATE pack SET distance_unit_id = 1", refused ("pack: the distance unit is not one a session is offered") },
        { "a card switched to inches", {}, "UPDATE pack SET distance_unit_id = 3", passes() },
        { "a licence of spaces", {}, "UPDATE pack SET licence = '  '", checkFails() },
        { "a title of 201 four-byte characters", {}, "UPDATE pack SET title = replace(hex(zeroblob(100)) || '0', '0', char(128512))", checkFails() },
    };
    store->expectCases (cases);
}

// The new IRs go to channel 2 because channel 1 already has one. Channel 2 is also the only
// channel of take 2, so no other IR fixes the rate there and the limits can be tried freely.
TEST_F (PackRules, IrFramesRatesAndBytes)
{
    // A frame takes 4 bytes. Two seconds at 22050 Hz are 44100 frames, or 176400 bytes; the next
    // case has 44101 frames and a matching 176404 bytes, so that only the duration is wrong. The
    // last two cases add a second channel to take 1, whose first IR runs at 48000 Hz: 44100 is
    // refused and 48000 passes. Both name that channel as id 3, which holds only if each case
    // starts again from the loaded rows.
    const Case cases[] = {
        { "two seconds at 22050 Hz", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 22050, 44100, zeroblob(176400))", passes() },
        { "one frame beyond two seconds", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 22050, 44101, zeroblob(176404))", checkFails() },
        { "a rate below 8 kHz", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 7999, 4, zeroblob(16))", checkFails() },
        { "a rate above 384 kHz", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 384001, 4, zeroblob(16))", checkFails() },
        { "a rate of 384 kHz", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 384000, 4, zeroblob(16))", passes() },
        { "one byte short", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 48000, 4, zeroblob(15))", checkFails() },
        { "no frames", {}, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (2, 48000, 0, zeroblob(0))", checkFails() },
        { "a second IR of a take at another rate",
          { "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel,"
            " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 60.0, 90.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)" },
          "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (3, 44100, 4, zeroblob(16))", refused ("ir: every channel of a take has the same sample rate") },
        { "a second IR of a take at its rate",
          { "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel,"
            " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 60.0, 90.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)" },
          "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (3, 48000, 4, zeroblob(16))", passes() },
    };
    store->expectCases (cases);
}

// Each case that expects notNullFails leaves one required column out of an otherwise complete row.
// The speaker, amplifier and room of a rig are optional: the loaded rigs omit them, and one case
// shows that naming them is accepted.
TEST_F (PackRules, RigsTakesAndChannelsStateEverything)
{
    // The catalogue case shows that names are unique regardless of letter case: 'SHURE sm57'
    // collides with the loaded 'Shure SM57'. A strip repeats the take id beside its channel id;
    // channel 2 belongs to take 2, so the pair 2 and 1 matches no channel and the foreign key
    // fails. The slope of 18 fails in the same way, because filter_slope holds 6, 12, 24, 36, 48,
    // 72 and 96 only.
    const Case cases[] = {
        { "a rig without an instrument", {},
          "INSERT INTO rig (enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, speaker_size_in, has_tweeter) VALUES (1, 1, 1, 2, 2, 12.0, 0)",
          notNullFails() },
        { "a rig without a back", {},
          "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, speaker_count, speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, 2, 12.0, 0)",
          notNullFails() },
        { "a rig without a speaker count", {},
          "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, 2, 12.0, 0)",
          notNullFails() },
        { "a rig without a speaker size", {},
          "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, has_tweeter) VALUES (1, 1, 1, 1, 2, 2, 0)",
          notNullFails() },
        { "a rig without a tweeter stated", {},
          "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, speaker_size_in) VALUES (1, 1, 1, 1, 2, 2, 12.0)",
          notNullFails() },
        { "a rig naming a speaker, an amplifier and a room", { "INSERT INTO speaker_model (name) VALUES ('V30'); INSERT INTO amp_model (name) VALUES ('Plexi')" },
          "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, amp_type_id, cab_back_id, room_kind_id, speaker_count,"
          " speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, 1, 1, 2, 3, 2, 12.0, 0)",
          passes() },
        { "a catalogue name twice in other case", {}, "INSERT INTO mic_model (name) VALUES ('SHURE sm57')", uniqueFails() },
        { "a take without an interface", {},
          "INSERT INTO take (number, captured_at, app_version, rig_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (3, 1700000000000, '0.1.0', 1, 20.0, 20000.0, 5.0, 1.0)",
          notNullFails() },
        { "a take without a rig", {},
          "INSERT INTO take (number, captured_at, app_version, interface, f1_hz, f2_hz, sweep_s, tail_s) VALUES (3, 1700000000000, '0.1.0', 'X', 20.0, 20000.0, 5.0, 1.0)",
          notNullFails() },
        { "two takes of one number", {},
          "INSERT INTO take (number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 1700000000000, '0.1.0', 'X', 1, 20.0, 20000.0, 5.0, 1.0)",
          uniqueFails() },
        { "a channel without a distance", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 60.0, 90.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          notNullFails() },
        { "a channel without an input", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 60.0, 90.0, 10.0, 10.0, 2, -6.0, 40.0, 0, 0, 0, 4)",
          notNullFails() },
        { "a channel without a microphone", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 60.0, 90.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          notNullFails() },
        { "two channels of a take on one slot", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 1, 1, 60.0, 90.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          uniqueFails() },
        { "a strip on a channel of another take", {},
          "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
          " VALUES (1, 2, 1, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
          foreignKeyFails() },
        { "a strip above the fader", {}, "UPDATE mix_strip SET gain_db = 6.5", checkFails() },
        { "a master on a slope the filters do not run", {}, "UPDATE mix_master SET lpf_slope_db = 18", foreignKeyFails() },
    };
    store->expectCases (cases);
}

// These rules depend on rows of other tables, such as the slot's kind or the back of the take's
// rig. A CHECK in SQLite cannot query another table, so the cases expect a refusal with its own
// message instead of checkFails.
TEST_F (PackRules, PlacementRules)
{
    // Slots 1 and 2 are on the grille and need radius, position angle and aim; 5 is the room and 6
    // the rear, which take none of them. Each rule is tried on insert and on update, since a valid
    // row can be made invalid later. Take 1 has rig 1 with an open back, so slot 6 passes there;
    // take 2 has rig 2 with a closed one, so it is refused.
    const Case cases[] = {
        { "a grille mic without a radius", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, angle_deg, aim_deg, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 90.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          refused ("channel: a grille slot has a radius, any other placement has none") },
        { "a room mic with a radius", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 5, 1, 10.0, 1000.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          refused ("channel: a grille slot has a radius, any other placement has none") },
        { "a grille mic losing its radius", {}, "UPDATE channel SET radius_mm = NULL WHERE id = 1",
          refused ("channel: a grille slot has a radius, any other placement has none") },
        { "a room mic with an aim", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, aim_deg, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 5, 1, 10.0, 1000.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          refused ("channel: a grille mic has an aim, a room or rear mic has none") },
        { "a grille mic losing its aim", {}, "UPDATE channel SET aim_deg = NULL WHERE id = 1",
          refused ("channel: a grille mic has an aim, a room or rear mic has none") },
        { "a grille mic without a position angle", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 2, 1, 60.0, 10.0, 10.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          refused ("channel: a grille placement has a position angle, any other has none") },
        { "a grille mic losing its position angle", {}, "UPDATE channel SET angle_deg = NULL WHERE id = 1",
          refused ("channel: a grille placement has a position angle, any other has none") },
        { "a room mic", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 5, 1, 1000.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          passes() },
        { "a rear mic behind an open back", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 6, 1, 300.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          passes() },
        { "a rear mic behind a closed back", {},
          "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel,"
          " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (2, 2, 6, 1, 300.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)",
          refused ("channel: a rear mic needs an open back, and the take's rig does not say it is open") },
        { "a room mic moved behind a closed back",
          { "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel,"
            " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (2, 2, 5, 1, 300.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)" },
          "UPDATE channel SET slot_id = 6 WHERE id = 3",
          refused ("channel: a rear mic needs an open back, and the take's rig does not say it is open") },
        { "a take with a rear mic moved to a closed back",
          { "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel,"
            " gate_peak_dbfs, gate_snr, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, 2, 6, 1, 300.0, 2, 2, -6.0, 40.0, 0, 0, 0, 4)" },
          "UPDATE take SET rig_id = 2 WHERE id = 1", refused ("take: it has a rear mic, so its rig says the back is open") },
        { "a take without a rear mic moved to a closed back", {}, "UPDATE take SET rig_id = 2 WHERE id = 1", passes() },
    };
    // The back rule has to hold from both sides. Moving channel 3 from slot 5 to 6 breaks it from
    // the channel; both slots carry no radius, angle or aim, so no other placement rule
    // interferes. Pointing take 1 at rig 2 breaks it from the take, but only while a rear mic is
    // present, as the last case shows.
    store->expectCases (cases);
}

TEST_F (PackRules, TouchMovesUpdatedAt)
{
    const auto before = store->number ("SELECT created_at FROM pack");
    // Each statement has no WHERE and writes 1 into every row of its table, a value far below any
    // current time.
    for (const auto* update : { "UPDATE pack_seal SET updated_at = 1", "UPDATE ir SET updated_at = 1", "UPDATE mix_strip SET updated_at = 1",
                                "UPDATE channel SET updated_at = 1", "UPDATE mic_slot SET updated_at = 1" })
        store->mustRun (update);
    // The minimum covers the whole table: if a single row, say one of the six mic slots, were not
    // touched, its 1 would be the result and fall below the pack's creation time.
    for (const auto* stamp : { "SELECT min(updated_at) FROM pack_seal", "SELECT min(updated_at) FROM ir", "SELECT min(updated_at) FROM mix_strip",
                               "SELECT min(updated_at) FROM channel", "SELECT min(updated_at) FROM mic_slot" })
        EXPECT_GE (store->number (stamp), before) << stamp;
    // Matches the 22 tables counted in the first pack test. Trigger names are unique within a
    // schema, so 22 matches mean 22 different tables.
    EXPECT_EQ (store->number ("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name = tbl_name || '_touch'"), 22);
}

} // namespace
