#pragma once

namespace korvell::sql::sqlite::detail
{

// The authorizer a migration script runs under: scripts build schema and seed rows, and may not
// touch the migration records, transactions, attached databases or settings.
struct ScriptAuthorizer
{
    static constexpr int allow = 0; // SQLITE_OK
    static constexpr int deny = 1;  // SQLITE_DENY

    // SQLite's authorizer signature.
    static int decide (void* userData, int action, const char* text1, const char* text2, const char* database, const char* trigger);
};

} // namespace korvell::sql::sqlite::detail
