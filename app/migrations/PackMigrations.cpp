#include "app/migrations/PackMigrations.h"

#include "SchemaScripts.h"

#include <array>
#include <vector>

namespace vesk::packmigrations
{

std::span<const korvell::sql::Migration> migrations()
{
    // A function-local static: one build even when two threads ask at once.
    static const std::vector<korvell::sql::Migration> chain = [] {
        const std::array files { korvell::sql::MigrationFile { "0001_pack.sql", schemascripts::k0001_pack_sql } };
        return korvell::sql::buildChain (files);
    }();
    return chain;
}

} // namespace vesk::packmigrations
