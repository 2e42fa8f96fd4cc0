#pragma once

#include "persist/Failure.h"

#include <string>
#include <string_view>
#include <system_error>

namespace vesk::library::transfer
{
// The action text of every failure while a library file is being opened.
inline constexpr std::string_view kOpenAction = "The library could not be opened";
// Why a file that changed identity between two looks at it is not opened.
inline constexpr std::string_view kMovedWhileOpening = "it was moved or replaced while it was opened";

// A failed file-system call: gone for a missing file, permission for a refused one, else io.
// The detail is the path, ": " and the system's text for the error.
Failure errnoFailure (std::string_view action, std::error_code error, const std::string& path);
Failure errnoFailure (std::string_view action, int error, const std::string& path);

// A file that does not suit this version: kind mismatch with the given sub-code.
Failure mismatchFailure (std::string_view action, std::string_view reason, std::string detail, Mismatch subCode);
}
