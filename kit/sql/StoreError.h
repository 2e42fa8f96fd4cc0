#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvell::sql::sqlite
{

// The store kit's one exception: every refusal of the kit and every failed SQLite call.
// Other layers tell failures apart by kind and by the low 8 bits of code.
class StoreError : public std::runtime_error
{
public:
    // The numbers are compared by the library and the pack layer; 9 is deliberately unused.
    enum class Kind : std::int32_t
    {
        open = 0,
        prepare = 1,
        parameter = 2,
        bind = 3,
        step = 4,
        unexpectedRow = 5,
        noRow = 6,
        column = 7,
        columnType = 8,
        exec = 10,
        profileMismatch = 11,
        badProfile = 12,
        noStore = 13,
    };

    // code is the SQLite extended result code, 0 when the kit itself refused.
    StoreError (Kind kind, std::int32_t code, const std::string& message);

    Kind kind() const noexcept { return kind_; }
    std::int32_t code() const noexcept { return code_; }

private:
    Kind kind_;
    std::int32_t code_;
};

} // namespace korvell::sql::sqlite
