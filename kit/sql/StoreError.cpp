/*
 * Hands the message to std::runtime_error and keeps kind and code beside it.
 */
#include "kit/sql/StoreError.h"

namespace korvell::sql::sqlite
{

StoreError::StoreError (Kind kind, std::int32_t code, const std::string& message)
    : std::runtime_error (message), kind_ (kind), code_ (code)
{
}

} // namespace korvell::sql::sqlite
