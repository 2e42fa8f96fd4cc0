#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/RawStatement.h"
#include "kit/sql/Sha256.h"

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::pack
{
// A pack file's content SHA-256: its identity and its check against damage, not proof of who
// made it. Two implementations must give the same 32 bytes for the same file.
using Seal = std::array<std::uint8_t, 32>;
}

namespace vesk::pack::detail
{
using RawStatement = korvell::sql::sqlite::RawStatement;

// Reads only, and may run inside an open transaction: the migration records (version, name,
// digest), then every table but the migrations and the seal by name, each as its name, a zero byte
// and its rows in primary-key order. Throws the store kit's errors.
Seal contentDigest (korvell::sql::sqlite::Db& db);

// The database's own tables in byte order of their names.
std::vector<std::string> tableNames (korvell::sql::sqlite::Db& db);

// A table and the order its rows are hashed in: its primary key's columns, or its rowid.
struct TableKey
{
    std::string name;
    std::string order; // an ORDER BY list
};

// Every table of tableNames with its order; for a store whose schema is known to be another's,
// the other's keys serve as well.
std::vector<TableKey> tableKeys (korvell::sql::sqlite::Db& db);

// The content digest over the given tables (tableKeys of the store, or of one with its schema).
Seal contentDigest (korvell::sql::sqlite::Db& db, std::span<const TableKey> tables);

// Feeds one table's rows as hashTable does, in the given order; returns how many rows it fed.
std::int64_t hashRows (korvell::sql::sqlite::Db& db, const TableKey& table, korvell::sql::Sha256& digest, bool everyColumn);

// Feeds one table's rows; without everyColumn the created_at and updated_at columns are left out.
void hashTable (korvell::sql::sqlite::Db& db, const std::string& table, korvell::sql::Sha256& digest, bool everyColumn);

// One value, framed by its storage class: NULL 00; INTEGER 01 and 8 bytes; REAL 02 and the 8 bytes
// of the double; TEXT 03, BLOB 04, each with the length as 8 bytes and the bytes. Big-endian.
void digestValue (korvell::sql::Sha256& digest, const RawStatement& statement, int column);

void feedBigEndian (korvell::sql::Sha256& digest, std::uint64_t value);

// The name between double quotes, each double quote in it doubled.
std::string quoteName (std::string_view name);
}
