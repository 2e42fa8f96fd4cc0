#pragma once

// SQLite's result codes that callers tell apart, for code that must not include sqlite3.h. A
// StoreError's code() is an extended code: its low 8 bits are the primary code.
namespace korvell::sql::sqlite::resultcode
{
enum Primary : int
{
    ok = 0,
    perm = 3,
    busy = 5,
    locked = 6,
    nomem = 7,
    readonly = 8,
    interrupt = 9,
    ioerr = 10,
    corrupt = 11,
    full = 13,
    cantopen = 14,
    toobig = 18,
    constraint = 19,
    notadb = 26,
};

constexpr int primary (int extended) noexcept { return extended & 0xff; }

// The extended constraint codes the schema's rules give.
constexpr int constraintCheck = constraint | (1 << 8);
constexpr int constraintForeignKey = constraint | (3 << 8);
constexpr int constraintNotNull = constraint | (5 << 8);
constexpr int constraintPrimaryKey = constraint | (6 << 8);
constexpr int constraintTrigger = constraint | (7 << 8);
constexpr int constraintUnique = constraint | (8 << 8);
}
