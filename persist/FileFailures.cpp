/*
 * Sorts failed system calls into failure kinds by their error code, and builds mismatch failures
 * that carry a sub-code.
 */
#include "persist/FileFailures.h"

namespace vesk::library::transfer
{
Failure errnoFailure (std::string_view action, std::error_code error, const std::string& path)
{
    std::string detail = path + ": " + error.message();

    // The std::errc comparison works by meaning, so codes of the generic and the system category
    // both match. A path that runs through something other than a directory counts as gone too.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return failureOf (FailureKind::gone, action, "the file is not there", std::move (detail));
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return failureOf (FailureKind::permission, action, "the app may not read it there", std::move (detail));
    return failureOf (FailureKind::io, action, "the file could not be read", std::move (detail));
}

Failure errnoFailure (std::string_view action, int error, const std::string& path)
{
    // The number is an errno value, which the generic category describes.
    return errnoFailure (action, std::error_code (error, std::generic_category()), path);
}

Failure mismatchFailure (std::string_view action, std::string_view reason, std::string detail, Mismatch subCode)
{
    Failure f = failureOf (FailureKind::mismatch, action, reason, std::move (detail));
    f.subCode = subCode;
    return f;
}
}
