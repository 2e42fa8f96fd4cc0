/*
 * Migrates an empty file to the library schema and questions the result through SQLite itself:
 * object counts, seeded rows, touch triggers and the migration record. Each test builds its own
 * MigratedStore through makeLibrary, so tests do not depend on rows another one wrote. Expected
 * values are spelled out as counts or text, so a deliberate change to the schema script or its
 * seed rows has to be matched here. Two tests close the store and open its file again, one through
 * openStore and one in a separate sqlite3 process.
 */
#include "app/migrations/Migrations.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Sha256.h"
#include "tests/app/migrations/LibraryRows.h"
#include "tests/app/migrations/SchemaStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace
{

using vesk::schematest::MigratedStore;
namespace sql = korvell::sql;

MigratedStore makeLibrary()
{
    return MigratedStore (sql::sqlite::kLibraryProfile, vesk::migrations::migrations());
}

TEST (LibrarySchema, EmptyFileMigratesToEveryTableIndexAndTrigger)
{
    MigratedStore store = makeLibrary();
    // The counts are tables, indexes and triggers, in the order of the test's name. The 36 leaves
    // out sqlite_sequence and schema_migrations, which is why the command-line test at the end
    // sees 38 names.
    EXPECT_EQ (store.objectCounts(), "36 35 142");
    // A strict value of 0 marks a table created without STRICT. SQLite's own tables are excluded
    // by name, but schema_migrations is not, so it has to be strict as well.
    EXPECT_EQ (store.number ("SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND strict = 0 AND name NOT LIKE 'sqlite_%'"), 0);
    EXPECT_EQ (store.number ("SELECT count(*) FROM pragma_foreign_key_check"), 0);

    EXPECT_EQ (store.scalar ("SELECT version || ' ' || name FROM schema_migrations"), "1 library");
    // SQLite's hex() returns capitals, so lower() brings the stored hash to the form hexDigest
    // returns. Both sides start from the same script text: editing the script keeps them equal,
    // hashing anything but that exact text does not.
    EXPECT_EQ (store.scalar ("SELECT lower(hex(sha256)) FROM schema_migrations"),
               sql::hexDigest (sql::Sha256::of (vesk::migrations::migrations()[0].sql)));
    EXPECT_EQ (store.number ("SELECT * FROM pragma_application_id"), std::int64_t (sql::sqlite::kLibraryProfile.applicationId));
}

TEST (LibrarySchema, MigratingAgainAppliesNothing)
{
    MigratedStore store = makeLibrary();
    store.close();

    // The path stays usable after close, so this second connection reads what the first one left
    // on disk.
    auto db = sql::sqlite::openStore (store.path(), sql::sqlite::kLibraryProfile, sql::sqlite::OpenMode::readWrite);
    const auto plan = sql::migrate (db, sql::sqlite::kLibraryProfile, vesk::migrations::migrations());
    EXPECT_EQ (plan.current, 1);
    EXPECT_EQ (plan.newest, 1);
    EXPECT_TRUE (plan.pending.empty());
}

TEST (LibrarySchema, SeedsEveryLookupRowInOrder)
{
    MigratedStore store = makeLibrary();
    struct Lookup
    {
        std::string_view query;
        std::string_view rows;
    };
    // Each query folds a table into one string. group_concat is given no order of its own, so the
    // subquery sorts first, with id breaking ties in sort. Column types show in the text:
    // mm_per_unit is a REAL and prints as 25.4 or 1.0, for_session is an integer and prints as 0
    // or 1, so the inch row reads in=in/25.4/1.
    const Lookup lookups[] = {
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM instrument ORDER BY sort, id)", "guitar=guitar,bass=bass" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM enclosure ORDER BY sort, id)", "cabinet=cabinet,combo=combo" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM cab_back ORDER BY sort, id)", "closed=closed,open=open" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM amp_type ORDER BY sort, id)", "tube=tube,solid_state=solid state,hybrid=hybrid" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM room_kind ORDER BY sort, id)",
          "untreated=untreated,treated=treated,iso_booth=iso booth,bedroom=bedroom,garage=garage,live_room=live room,studio=studio" },
        { "SELECT group_concat(code || '=' || label || '/' || on_grille, ',') FROM (SELECT code, label, on_grille FROM mic_slot ORDER BY sort, id)",
          "grille_a=Grille A/1,grille_b=Grille B/1,grille_c=Grille C/1,grille_d=Grille D/1,room=Room/0,rear=Rear/0" },
        { "SELECT group_concat(code || '=' || label || '/' || mm_per_unit || '/' || for_session, ',') FROM (SELECT * FROM length_unit ORDER BY sort, id)",
          "mm=mm/1.0/0,cm=cm/10.0/1,in=in/25.4/1" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM take_source ORDER BY sort, id)", "capture=capture,file_import=file import" },
        { "SELECT group_concat(code || '=' || label, ',') FROM (SELECT code, label FROM audio_role ORDER BY sort, id)", "raw=raw,ir=IR" },
        { "SELECT group_concat(code || '=' || label || '/' || bytes_per_sample, ',') FROM sample_format", "f32le=float32 LE/4" },
        { "SELECT group_concat(inches || '=' || label, ',') FROM (SELECT inches, label FROM speaker_size ORDER BY sort, id)",
          "6.5=6.5\",8.0=8\",10.0=10\",12.0=12\",15.0=15\",18.0=18\"" },
        { "SELECT group_concat(db_per_octave || '=' || label, ',') FROM (SELECT db_per_octave, label FROM filter_slope ORDER BY sort, id)",
          "6=6 dB/oct,12=12 dB/oct,24=24 dB/oct,36=36 dB/oct,48=48 dB/oct,72=72 dB/oct,96=96 dB/oct" },
        // Ids follow the seeding order, and the sort column agrees with it.
        { "SELECT group_concat(id || ':' || sort, ',') FROM mic_slot", "1:1,2:2,3:3,4:4,5:5,6:6" },
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ (store.scalar (lookup.query), lookup.rows) << lookup.query;
}

TEST (LibrarySchema, SeedsTheFactoryCatalogues)
{
    MigratedStore store = makeLibrary();
    EXPECT_EQ (store.number ("SELECT count(*) FROM mic_model WHERE factory = 1"), 35);
    EXPECT_EQ (store.number ("SELECT count(*) FROM speaker_model WHERE factory = 1"), 22);
    EXPECT_EQ (store.number ("SELECT count(*) FROM cab_model WHERE factory = 1"), 20);
    EXPECT_EQ (store.number ("SELECT count(*) FROM amp_model"), 0);
    EXPECT_EQ (store.scalar ("SELECT name FROM mic_model WHERE id = 1") + "|" + store.scalar ("SELECT name FROM mic_model WHERE id = 35"),
               "Shure SM57|Sennheiser e602-II");
    EXPECT_EQ (store.scalar ("SELECT name FROM speaker_model WHERE id = 22"), "G12 EVH");
    // By name an AKG comes first, while id 1 is the Shure SM57: ids follow the seeding order, not
    // the alphabet.
    EXPECT_EQ (store.scalar ("SELECT group_concat(name, ',') FROM (SELECT name FROM mic_model ORDER BY name, id LIMIT 2)"), "AKG C414,AKG C451B");

    // Only the four stock setups that state no speaker and the two that state no back hold NULL:
    // every name and code the seeding looks up was found.
    EXPECT_EQ (store.scalar ("SELECT group_concat(name, ',') FROM cab_model WHERE speaker_model_id IS NULL"),
               "Friedman 412,Bogner 412 Uberkab,Ampeg SVT-810E,Ampeg SVT-410HLF");
    // Both names are in the list above too, so these two setups state neither speaker nor back.
    EXPECT_EQ (store.scalar ("SELECT group_concat(name, ',') FROM cab_model WHERE cab_back_id IS NULL"), "Friedman 412,Bogner 412 Uberkab");
    EXPECT_EQ (store.number ("SELECT count(*) FROM cab_model WHERE instrument_id IS NULL OR enclosure_id IS NULL OR speaker_count IS NULL "
                             "OR speaker_size_in IS NULL OR has_tweeter IS NULL"),
               0);

    // In SQL, || gives NULL as soon as one operand is NULL, so the two optional names are replaced
    // by '-' to keep the rest of the row visible. They also need LEFT JOIN, or a setup without a
    // speaker would return no row. Setup 19 shows it: Ampeg
    // SVT-810E|bass|cabinet|8|10.0|-|closed|0. The text ends in "c.id = " so that the loop can
    // append the id.
    const std::string_view stock = "SELECT c.name || '|' || i.code || '|' || e.code || '|' || c.speaker_count || '|' || c.speaker_size_in"
                                   " || '|' || coalesce(s.name, '-') || '|' || coalesce(b.code, '-') || '|' || c.has_tweeter"
                                   " FROM cab_model AS c JOIN instrument AS i ON i.id = c.instrument_id JOIN enclosure AS e ON e.id = c.enclosure_id"
                                   " LEFT JOIN speaker_model AS s ON s.id = c.speaker_model_id LEFT JOIN cab_back AS b ON b.id = c.cab_back_id"
                                   " WHERE c.id = ";
    struct Row
    {
        int id;
        std::string_view setup;
    };
    const Row rows[] = {
        { 1, "Orange PPC212V|guitar|cabinet|2|12.0|Neo Creamback|open|0" },
        { 13, "EVH 5150III 4x12|guitar|cabinet|4|12.0|G12 EVH|closed|0" },
        { 16, "Vox AC30C2|guitar|combo|2|12.0|G12M Greenback|open|0" },
        { 17, "Fender '65 Twin Reverb|guitar|combo|2|12.0|Jensen C12K|open|0" },
        { 18, "Fender '65 Deluxe Reverb|guitar|combo|1|12.0|Jensen C12K|open|0" },
        { 19, "Ampeg SVT-810E|bass|cabinet|8|10.0|-|closed|0" },
        { 20, "Ampeg SVT-410HLF|bass|cabinet|4|10.0|-|closed|1" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (store.scalar (std::string (stock) + std::to_string (row.id)), row.setup);
}

TEST (LibrarySchema, EveryStampedTableHasItsTouchTrigger)
{
    MigratedStore store = makeLibrary();
    // Lists the tables that have an updated_at column but no trigger named after them with _touch,
    // so a failure names the culprits. Comparing tbl_name as well rejects a trigger that has the
    // right name but sits on another table. group_concat over no rows is NULL, hence the coalesce
    // to an empty string.
    EXPECT_EQ (store.scalar ("SELECT coalesce(group_concat(m.name, ','), '') FROM sqlite_schema AS m"
                             " WHERE m.type = 'table' AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'updated_at')"
                             " AND NOT EXISTS (SELECT 1 FROM sqlite_schema AS t WHERE t.type = 'trigger' AND t.name = m.name || '_touch' AND t.tbl_name = m.name)"),
               "");
    // The fixed count catches what the query above cannot: a table that lost both its updated_at
    // column and its trigger. An underscore is a wildcard in LIKE, so it is escaped to match
    // literally.
    EXPECT_EQ (store.number ("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE '%\\_touch' ESCAPE '\\'"), 29);
}

TEST (LibrarySchema, TouchMovesUpdatedAtOnEveryKindOfKey)
{
    MigratedStore store = makeLibrary();
    store.load (vesk::schematest::kLibraryRows);
    // Each update writes 1 into updated_at; the touch trigger then writes the time of the update.
    struct Touch
    {
        std::string_view update;
        std::string_view stamp;
    };
    // The rows are addressed by code, by inches, by id and by mix_id, because each trigger has to
    // find its row again by that table's own key. A trigger that misses the row leaves the 1 in
    // place.
    const Touch touches[] = {
        { "UPDATE room_kind SET label = 'bed room', updated_at = 1 WHERE code = 'bedroom'", "SELECT updated_at FROM room_kind WHERE code = 'bedroom'" },
        { "UPDATE speaker_size SET updated_at = 1 WHERE inches = 12.0", "SELECT updated_at FROM speaker_size WHERE inches = 12.0" },
        { "UPDATE mic_model SET updated_at = 1 WHERE id = 1", "SELECT updated_at FROM mic_model WHERE id = 1" },
        { "UPDATE session SET updated_at = 1 WHERE id = 1", "SELECT updated_at FROM session WHERE id = 1" },
        { "UPDATE rig SET updated_at = 1 WHERE id = 2", "SELECT updated_at FROM rig WHERE id = 2" },
        { "UPDATE session_scan SET updated_at = 1", "SELECT updated_at FROM session_scan" },
        { "UPDATE take SET updated_at = 1 WHERE id = 1", "SELECT updated_at FROM take WHERE id = 1" },
        { "UPDATE take_sweep SET updated_at = 1", "SELECT updated_at FROM take_sweep" },
        { "UPDATE take_channel SET updated_at = 1 WHERE id = 2", "SELECT updated_at FROM take_channel WHERE id = 2" },
        { "UPDATE channel_measurement SET updated_at = 1", "SELECT updated_at FROM channel_measurement" },
        { "UPDATE mix SET updated_at = 1 WHERE id = 1", "SELECT updated_at FROM mix WHERE id = 1" },
        { "UPDATE mix_strip SET updated_at = 1 WHERE mix_id = 1", "SELECT updated_at FROM mix_strip WHERE mix_id = 1" },
        { "UPDATE mix_master SET updated_at = 1 WHERE mix_id = 1", "SELECT updated_at FROM mix_master WHERE mix_id = 1" },
        { "UPDATE di_sample SET updated_at = 1", "SELECT updated_at FROM di_sample" },
        { "UPDATE pack_card SET updated_at = 1", "SELECT updated_at FROM pack_card" },
    };
    const auto before = store.number ("SELECT min(created_at) FROM session");
    for (const auto& touch : touches)
    {
        store.mustRun (touch.update);
        // Greater or equal, because the update can fall in the same clock tick as the creation
        // time.
        EXPECT_GE (store.number (touch.stamp), before) << touch.update;
    }
}

TEST (LibraryFile, OpensReadOnlyInTheSqliteCommandLine)
{
    // An empty path means that no client was found, which skips the test instead of failing it.
    if (std::string_view (HALCYRA_SQLITE3_CLI).empty())
        GTEST_SKIP() << "the sqlite3 command-line client is not installed";
    MigratedStore store = makeLibrary();
    store.close();

    const auto result = vesk::schematest::runProgram ({ HALCYRA_SQLITE3_CLI, "-readonly", store.path().string(),
                                                        "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name" });
    EXPECT_EQ (result.status, 0);
    // The newline belongs to the search text, so a longer name that merely starts with one of
    // these does not count as found.
    for (const auto* table : { "audio_data\n", "pack_amp_spelling\n", "schema_migrations\n", "take_channel\n" })
        EXPECT_NE (result.output.find (table), std::string::npos) << table << " missing from:\n" << result.output;
    EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 38); // 36, sqlite_sequence, schema_migrations
}

} // namespace
