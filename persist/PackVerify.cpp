/*
 * Compares an opened copy of a picked file with an image of a pristine store and refuses it when
 * they differ. imageOf reads that image: the schema rows, the table keys and a digest of each list
 * the migrations fill. checkSchema has to pass before checkListsAndSeal, because the row hashing
 * takes its tables and keys from the image and not from the copy. A finding leaves through refuse
 * with a kind, a sentence and a technical detail, so a check that returns has passed.
 * checkConnection turns triggers and views back on, so it belongs after the schema comparison.
 */
#include "persist/PackVerify.h"

#include "persist/PackRefusal.h"
#include "persist/PackSource.h"

#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"

#include <limits>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::sqlite::Db;
using korvell::sql::sqlite::Statement;

// The fixed order lets two lists of rows be compared with ==, and main keeps temporary and
// attached schemas out of the answer.
constexpr std::string_view kNamedSchemaRows =
    "SELECT type, name, tbl_name, sql FROM main.sqlite_schema WHERE name = :name ORDER BY type, name LIMIT :n";

constexpr const char* kRunner = "schema_migrations";

constexpr std::string_view kObjectCount = "SELECT count(*) AS n FROM main.sqlite_schema";

constexpr std::string_view kAnyObject = "SELECT EXISTS (SELECT 1 AS one FROM main.sqlite_schema) AS objects";

constexpr std::string_view kRecords = "SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version LIMIT :n";

constexpr std::string_view kIntegrity = "PRAGMA main.integrity_check(1)";
constexpr std::string_view kForeignKeys = "PRAGMA main.foreign_key_check";

// Each inner EXISTS looks for a row that nothing points to, such as a rig without a take or a
// cab_model no rig names; one hit is enough to make unused 1.
constexpr std::string_view kUnused =
    "SELECT EXISTS (SELECT 1 AS bad FROM rig r WHERE NOT EXISTS (SELECT 1 AS used FROM take t WHERE t.rig_id = r.id))"
    " OR EXISTS (SELECT 1 AS bad FROM mic_model m WHERE NOT EXISTS (SELECT 1 AS used FROM channel c WHERE c.mic_model_id = m.id))"
    " OR EXISTS (SELECT 1 AS bad FROM speaker_model m WHERE NOT EXISTS (SELECT 1 AS used FROM rig r WHERE r.speaker_model_id = m.id))"
    " OR EXISTS (SELECT 1 AS bad FROM cab_model m WHERE NOT EXISTS (SELECT 1 AS used FROM rig r WHERE r.cab_model_id = m.id))"
    " OR EXISTS (SELECT 1 AS bad FROM amp_model m WHERE NOT EXISTS (SELECT 1 AS used FROM rig r WHERE r.amp_model_id = m.id))"
    " AS unused";

// The largest group decides: takes with 2, 6 and 3 channels give channels = 6. Over no rows max is
// NULL, which coalesce turns into 0.
constexpr std::string_view kCounts =
    "SELECT (SELECT count(*) FROM take) AS takes,"
    " (SELECT coalesce(max(n), 0) FROM (SELECT count(*) AS n FROM channel GROUP BY take_id)) AS channels,"
    " (SELECT coalesce(max(n), 0) FROM (SELECT count(*) AS n FROM mix GROUP BY take_id)) AS mixes,"
    " (SELECT coalesce(max(n), 0) FROM (SELECT count(*) AS n FROM mix_strip GROUP BY mix_id)) AS strips";

constexpr std::string_view kSeal = "SELECT content_sha256 FROM main.pack_seal WHERE id = 1";

// Each column is 1 when some row breaks that rule. In placement, radius, angle and aim must be set
// exactly when on_grille is 1: a grille slot without a radius compares 0 <> 1 and counts as bad.
// In rate, the irs of one take are paired with each other, so 44100 beside 48000 is found. The
// joins drop rows without a partner, so a take with no rig cannot break rear.
constexpr std::string_view kRules =
    "SELECT EXISTS (SELECT 1 AS bad FROM pack p JOIN length_unit u ON u.id = p.distance_unit_id WHERE u.for_session IS NOT 1) AS unit,"
    " EXISTS (SELECT 1 AS bad FROM channel c JOIN mic_slot m ON m.id = c.slot_id WHERE (c.radius_mm IS NOT NULL) <> (m.on_grille = 1)"
    " OR (c.angle_deg IS NOT NULL) <> (m.on_grille = 1) OR (c.aim_deg IS NOT NULL) <> (m.on_grille = 1)) AS placement,"
    " EXISTS (SELECT 1 AS bad FROM channel c JOIN mic_slot m ON m.id = c.slot_id JOIN take t ON t.id = c.take_id"
    " JOIN rig r ON r.id = t.rig_id JOIN cab_back b ON b.id = r.cab_back_id WHERE m.code = 'rear' AND b.code <> 'open') AS rear,"
    " EXISTS (SELECT 1 AS bad FROM ir i JOIN channel c ON c.id = i.channel_id JOIN channel d ON d.take_id = c.take_id"
    " JOIN ir j ON j.channel_id = d.id WHERE j.sample_rate <> i.sample_rate) AS rate";

// What a pack may hold at most: takes, channels in a take, mixes in a take, strips in a mix.
constexpr std::int64_t kMostTakes = 500;
constexpr std::int64_t kMostChannels = 6;
constexpr std::int64_t kMostMixes = 32;
constexpr std::int64_t kMostStrips = 6;

// These sentences are shared by several refusals; what sets one case apart goes into the last
// argument of refuse.
constexpr const char* kLayout = "its layout is not a pack's: something in it was added, removed or changed";
constexpr const char* kFormat = "its record of the pack format is not this app's";
constexpr const char* kDamaged = "the file is damaged or incomplete";
constexpr const char* kNoSeal = "the pack has no seal";

// Reads one integer from the first row, or -1 when there is no row. Callers that test against 0
// take -1 as a hit, while checkRunnerTable, which tests for more than 0, does not.
std::int64_t single (Db& db, std::string_view sql, std::string_view column)
{
    Statement statement (db, sql);
    if (! statement.step())
        return -1;
    return statement.getInt64 (column);
}
}

std::vector<SchemaRow> schemaRows (Db& db, std::int64_t limit, const std::optional<std::string>& name)
{
    if (! name)
        return korvell::sql::readSchema (db, limit);
    std::vector<SchemaRow> rows;
    Statement select (db, kNamedSchemaRows);
    select.bind (":name", *name).bind (":n", limit);
    while (select.step())
    {
        SchemaRow row { select.getText ("type"), select.getText ("name"), select.getText ("tbl_name"), std::nullopt };
        // SQLite stores NULL here for an index it makes itself for a UNIQUE or PRIMARY KEY
        // constraint; it stays absent, distinct from an empty text.
        if (! select.isNull ("sql"))
            row.sql = select.getText ("sql");
        rows.push_back (std::move (row));
    }
    return rows;
}

// The store passed in must hold only what the migrations put there: a table with rows in it
// becomes a list that a copy has to repeat exactly.
PristineImage imageOf (Db& pristine)
{
    PristineImage image;
    image.runnerRows = schemaRows (pristine, 2, std::optional<std::string> (kRunner));
    image.schema = schemaRows (pristine, -1, std::nullopt);
    image.objects = static_cast<std::uint64_t> (single (pristine, kObjectCount, "n"));
    image.tables = tableKeys (pristine);
    for (const auto& table : image.tables)
    {
        // The runner's own rows are left out of the seeded lists; checkMigrationRecords and
        // checkRecordedStep judge them instead.
        if (table.name == kRunner || ! rowsThere (pristine, table.name))
            continue;
        korvell::sql::Sha256 digest;
        // The last argument must stay the same as in checkListsAndSeal, since two digests can be
        // compared only when both are taken the same way.
        const auto rows = hashRows (pristine, table, digest, false);
        image.seeded.push_back ({ table, rows, digest.finish() });
    }
    return image;
}

void checkRunnerTable (Db& copy, const PristineImage& pristine)
{
    // The limit of two leaves room for a second object of the same name, such as an added trigger,
    // which then makes the lists differ.
    const auto found = schemaRows (copy, 2, std::optional<std::string> (kRunner));
    if (found.empty())
    {
        if (single (copy, kAnyObject, "objects") > 0)
            refuse (RefusalKind::notAPack, "it is not a Halcyra pack", "tables but no schema_migrations");
        refuse (RefusalKind::damaged, "the file holds no pack", "an empty store");
    }
    if (found != pristine.runnerRows)
        refuse (RefusalKind::notAsWritten, kLayout, "schema_migrations is not the runner's table");
}

std::vector<korvell::sql::MigrationRecord> checkMigrationRecords (Db& copy, std::int64_t limit)
{
    std::vector<korvell::sql::MigrationRecord> records;
    Statement select (copy, kRecords);
    select.bind (":n", limit);
    while (select.step())
    {
        const auto version = select.getInt64 ("version");
        const auto digest = select.getBlob ("sha256");
        // Has to come before the cast and the copy below: a version of 2147483648 does not fit 32
        // bits, and a digest of another length does not fit the record's array.
        if (digest.data() == nullptr || version < 1 || version > std::numeric_limits<std::int32_t>::max()
            || digest.size() != korvell::sql::Digest {}.size())
            refuse (RefusalKind::unknownFormat, kFormat, "a damaged record");
        // Versions 1, 2, 2 are refused at the third record, while a gap such as 1, 3 passes this
        // test.
        if (! records.empty() && records.back().version >= version)
            refuse (RefusalKind::unknownFormat, kFormat, "records out of order or twice");
        korvell::sql::MigrationRecord record;
        record.version = static_cast<std::int32_t> (version);
        std::copy (digest.begin(), digest.end(), record.sha256.begin());
        record.name = select.getText ("name");
        records.push_back (std::move (record));
    }
    return records;
}

void checkRecordedStep (std::span<const korvell::sql::Migration> chain, std::span<const korvell::sql::MigrationRecord> records,
                        std::int32_t formatStep)
{
    // The header and the records must tell the same step: a user_version of 4 with records up to 3
    // is refused.
    const auto recorded = korvell::sql::compareMigrations (chain, records).current;
    if (recorded < 1)
        refuse (RefusalKind::damaged, "the file holds no pack", "no migration recorded");
    if (recorded != formatStep)
        refuse (RefusalKind::unknownFormat, kFormat,
                "user_version " + std::to_string (formatStep) + ", records up to " + std::to_string (recorded));
}

void checkSchema (Db& copy, const PristineImage& reference)
{
    const auto& wanted = reference.schema;
    // One row more than wanted is enough to show an addition: with 40 wanted, at most 41 are read,
    // however many the copy holds.
    const auto found = schemaRows (copy, static_cast<std::int64_t> (wanted.size()) + 1, std::nullopt);
    if (found != wanted)
        refuse (RefusalKind::notAsWritten, kLayout, "sqlite_schema differs from a pristine store's");
}

void checkIntegrity (Db& copy)
{
    {
        Statement integrity (copy, kIntegrity);
        const auto answer = integrity.step() ? integrity.getText ("integrity_check") : std::string ("no answer");
        if (answer != "ok")
            refuse (RefusalKind::damaged, kDamaged, "integrity_check: " + answer);
    }
    Statement foreignKeys (copy, kForeignKeys);
    if (foreignKeys.step())
        refuse (RefusalKind::damaged, kDamaged, "foreign_key_check: a row in " + foreignKeys.getText ("table"));
}

void checkCounts (Db& copy)
{
    if (single (copy, kUnused, "unused") != 0)
        refuse (RefusalKind::damaged, "the pack holds rows nothing in it uses", "an unreferenced rig or catalog row");

    Statement counts (copy, kCounts);
    counts.step();
    const auto takes = counts.getInt64 ("takes");
    const auto channels = counts.getInt64 ("channels");
    const auto mixes = counts.getInt64 ("mixes");
    const auto strips = counts.getInt64 ("strips");
    // The limits are inclusive: 500 takes pass and 501 are refused.
    if (takes > kMostTakes || channels > kMostChannels || mixes > kMostMixes || strips > kMostStrips)
        refuse (RefusalKind::damaged, "the pack holds more than a pack can hold",
                "takes " + std::to_string (takes) + ", most channels " + std::to_string (channels) + ", most mixes "
                    + std::to_string (mixes) + ", most strips " + std::to_string (strips));
}

Seal checkListsAndSeal (Db& copy, const PristineImage& reference)
{
    // The copy's schema is the reference's (checked before), so are its tables and their keys.
    for (const auto& table : reference.seeded)
    {
        korvell::sql::Sha256 theirs;
        // hashRows feeds the digest while it counts, so it must stay left of the ||; when the
        // counts differ, finish() is not reached.
        if (hashRows (copy, table.key, theirs, false) != table.rows || theirs.finish() != table.digest)
            refuse (RefusalKind::notAsWritten, "its fixed lists are not a pack's", "the seeded rows of " + table.key.name + " differ");
    }

    Seal stored {};
    {
        Statement select (copy, kSeal);
        if (! select.step())
            refuse (RefusalKind::sealMismatch, kNoSeal, "pack_seal is empty");
        const auto bytes = select.getBlob ("content_sha256");
        // The length is settled before the copy, which would otherwise write past the end of
        // stored or leave part of it zero.
        if (bytes.data() == nullptr || bytes.size() != stored.size())
            refuse (RefusalKind::sealMismatch, kNoSeal, "a seal of the wrong length");
        std::copy (bytes.begin(), bytes.end(), stored.begin());
    }
    const auto computed = contentDigest (copy, reference.tables);
    if (computed != stored)
        refuse (RefusalKind::sealMismatch, "its content does not match its seal: it was damaged or changed after it was made",
                "stored " + korvell::sql::hexDigest (stored, 12) + ", computed " + korvell::sql::hexDigest (computed, 12));
    return stored;
}

void checkConnection (Db& copy)
{
    // Call this with no transaction open: inside one, SQLite ignores a change of foreign_keys and
    // does not change the journal mode.
    requireSwitch (copy, Db::Switch::triggers, true);
    requireSwitch (copy, Db::Switch::views, true);
    copy.exec ("PRAGMA journal_mode = DELETE");
    copy.exec ("PRAGMA synchronous = FULL");
    copy.exec ("PRAGMA fullfsync = ON");
    copy.exec ("PRAGMA foreign_keys = ON");
    copy.setBusyTimeout (korvell::sql::sqlite::kPackProfile.busyTimeoutMs);
}

void checkRules (Db& copy)
{
    Statement rules (copy, kRules);
    rules.step();
    // These names are both the column aliases in kRules and the text of the refusal, so a rename
    // has to be made in both places.
    for (const char* rule : { "unit", "placement", "rear", "rate" })
        if (rules.getInt64 (rule) != 0)
            refuse (RefusalKind::damaged, "the pack breaks one of a pack's rules", std::string ("rule: ") + rule);
}

// A table name cannot be a bound parameter, so it is quoted and joined into the SQL.
bool rowsThere (Db& db, const std::string& table)
{
    return single (db, "SELECT EXISTS (SELECT 1 AS one FROM main." + quoteName (table) + ") AS rows_there", "rows_there") != 0;
}
}
