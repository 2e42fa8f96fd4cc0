/*
 * Builds the exception for migration failures, passing the message to std::runtime_error and
 * storing the details that handlers read back.
 */
#include "kit/sql/MigrationError.h"

namespace korvell::sql
{

MigrationError::MigrationError (Kind kind, std::int32_t version, const std::string& message,
                                std::optional<Digest> recorded, std::optional<Digest> program, std::string table)
    : std::runtime_error (message), kind_ (kind), version_ (version),
      recorded_ (recorded), program_ (program), table_ (std::move (table))
{
}

} // namespace korvell::sql
