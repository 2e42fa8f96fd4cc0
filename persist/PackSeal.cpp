/*
 * Computes the SHA-256 seal over a pack's contents so that equal contents give equal bytes,
 * whatever the file's physical layout. The migration records go in first, then each remaining
 * table but the seal's own, in byte order of the names. tableKeys works out the tables and their
 * row order, hashRows streams the rows, and digestValue frames each value. The order of feeding is
 * part of the result: a change to a query, a tag or a sort order changes the seal of existing
 * packs.
 */
#include "persist/PackSeal.h"

#include <bit>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::Sha256;
using korvell::sql::sqlite::Db;

// Names its columns, so any other column of this table stays out of the seal.
constexpr std::string_view kMigrationRecords = "SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version";

// Compares with substr because in a LIKE pattern the underscore would match any character. The
// binary collation makes the order depend on bytes alone.
constexpr std::string_view kTableNames =
    "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' ORDER BY name COLLATE BINARY";

// pk is a column's place within the primary key, counted from 1, and 0 for a column outside it.
// Sorting by it gives the key's own order, which may differ from the order of the columns.
constexpr std::string_view kKeyColumnsHead = "SELECT name FROM pragma_table_info(";
constexpr std::string_view kKeyColumnsTail = ", 'main') WHERE pk > 0 ORDER BY pk";

// Between two quote characters, each one inside doubled.
std::string quoted (std::string_view text, char quote)
{
    // With a double quote as the mark, a"b becomes "a""b".
    std::string out (1, quote);
    for (const auto c : text)
    {
        out.push_back (c);
        if (c == quote)
            out.push_back (quote);
    }
    out.push_back (quote);
    return out;
}
}

void feedBigEndian (Sha256& digest, std::uint64_t value)
{
    // The shifts run from 56 down to 0, so the bytes don't depend on the machine's byte order: 258
    // is fed as six zero bytes, then 01 and 02.
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t> (value >> (56 - 8 * i));
    digest.update (std::span<const std::uint8_t> (bytes, 8));
}

void digestValue (Sha256& digest, const RawStatement& statement, int column)
{
    // The leading tag keeps values of different classes apart, such as the integer 7 and the text
    // "7".
    const auto feedByte = [&digest] (std::uint8_t b) { digest.update (std::span<const std::uint8_t> (&b, 1)); };
    switch (statement.columnClass (column))
    {
        case RawStatement::Class::null:
            feedByte (0x00);
            break;
        case RawStatement::Class::integer:
            feedByte (0x01);
            // The cast keeps the two's complement bits, so -1 is fed as eight FF bytes.
            feedBigEndian (digest, static_cast<std::uint64_t> (statement.integer (column)));
            break;
        case RawStatement::Class::real:
            feedByte (0x02);
            // Hashes the bits of the double, not its printed form, so no rounding or formatting
            // gets in; 0.0 and -0.0 differ.
            feedBigEndian (digest, std::bit_cast<std::uint64_t> (statement.real (column)));
            break;
        case RawStatement::Class::text:
        {
            const auto text = statement.text (column);
            feedByte (0x03);
            // The length marks where the value ends. Without it, the neighbours "ab" and "c" would
            // feed the same letters as "a" and "bc".
            feedBigEndian (digest, text.size());
            digest.update (text);
            break;
        }
        case RawStatement::Class::blob:
        {
            const auto blob = statement.blob (column);
            feedByte (0x04);
            feedBigEndian (digest, blob.size());
            digest.update (blob);
            break;
        }
    }
}

std::string quoteName (std::string_view name)
{
    return quoted (name, '"');
}

std::vector<std::string> tableNames (Db& db)
{
    RawStatement statement (db, kTableNames);
    std::vector<std::string> names;
    while (statement.step())
        names.emplace_back (statement.text (0));
    return names;
}

// A key of list_id and position gives "list_id" COLLATE BINARY, "position" COLLATE BINARY. The
// explicit collation overrides one declared on the column, such as NOCASE, under which different
// texts can tie and leave their order open.
std::string keyOrder (Db& db, const std::string& table)
{
    // The raw statements take no parameters: the name enters the SQL as a literal, quotes doubled.
    std::string order;
    {
        RawStatement keys (db, std::string (kKeyColumnsHead) + quoted (table, '\'') + std::string (kKeyColumnsTail));
        while (keys.step())
            order += (order.empty() ? "" : ", ") + quoteName (keys.text (0)) + " COLLATE BINARY";
    }
    // A table without a declared primary key does have a rowid, since SQLite demands a key for
    // WITHOUT ROWID tables.
    return order.empty() ? std::string ("rowid") : order;
}

std::vector<TableKey> tableKeys (Db& db)
{
    std::vector<TableKey> keys;
    for (auto& table : tableNames (db))
    {
        // Must come before the push, which moves the name out of table.
        auto order = keyOrder (db, table);
        keys.push_back ({ std::move (table), std::move (order) });
    }
    return keys;
}

std::int64_t hashRows (Db& db, const TableKey& table, Sha256& digest, bool everyColumn)
{
    // The extra byte is the string's terminating zero: "tag" feeds four bytes, the last 00. An
    // empty table still adds its name to the digest.
    digest.update (std::string_view (table.name.c_str(), table.name.size() + 1));
    RawStatement rows (db, "SELECT * FROM main." + quoteName (table.name) + " ORDER BY " + table.order);
    // Decided once per column before the first row. The values of a row follow the declared column
    // order, as SELECT * returns them.
    std::vector<bool> fed;
    for (int c = 0; c < rows.columnCount(); ++c)
    {
        const auto name = rows.columnName (c);
        fed.push_back (everyColumn || (name != "created_at" && name != "updated_at"));
    }
    std::int64_t count = 0;
    for (; rows.step(); ++count)
        for (int c = 0; c < rows.columnCount(); ++c)
            if (fed[static_cast<std::size_t> (c)])
                digestValue (digest, rows, c);
    return count;
}

void hashTable (Db& db, const std::string& table, Sha256& digest, bool everyColumn)
{
    // Looks the order up on each call; callers that already hold a TableKey spare that query by
    // using hashRows.
    hashRows (db, { table, keyOrder (db, table) }, digest, everyColumn);
}

Seal contentDigest (Db& db, std::span<const TableKey> tables)
{
    Sha256 digest;
    {
        RawStatement records (db, kMigrationRecords);
        while (records.step())
            for (int c = 0; c < 3; ++c)
                digestValue (digest, records, c);
    }
    // The migrations were fed above by their three columns, and the seal's table cannot be part of
    // the value it is compared with. Timestamps do count here, as everyColumn is true.
    for (const auto& table : tables)
        if (table.name != "schema_migrations" && table.name != "pack_seal")
            hashRows (db, table, digest, true);
    return digest.finish();
}

Seal contentDigest (Db& db)
{
    // Derives the keys from the store itself, where the other overload accepts those of a store
    // with the same schema.
    return contentDigest (db, tableKeys (db));
}
}
