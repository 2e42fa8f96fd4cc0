#include "app/migrations/Migrations.h"

#include "SchemaScripts.h"

#include <array>
#include <vector>

namespace vesk::migrations
{

std::span<const korvell::sql::Migration> migrations()
{
    // A function-local static: one build even when two threads ask at once.
    static const std::vector<korvell::sql::Migration> chain = [] {
        const std::array files { korvell::sql::MigrationFile { "0001_library.sql", schemascripts::k0001_library_sql } };
        return korvell::sql::buildChain (files);
    }();
    return chain;
}

} // namespace vesk::migrations
