#pragma once

#include "persist/Failure.h"

#include <string>
#include <string_view>
#include <system_error>

namespace vesk::library::transfer
{
// A failed file-system call: gone for a missing file, permission for a refused one, else io.
// The detail is the path, ": " and the system's text for the error.
Failure errnoFailure (std::string_view action, std::error_code error, const std::string& path);
Failure errnoFailure (std::string_view action, int error, const std::string& path);

// A file that does not suit this version: kind mismatch with the given sub-code.
Failure mismatchFailure (std::string_view action, std::string_view reason, std::string detail, Mismatch subCode);
}
