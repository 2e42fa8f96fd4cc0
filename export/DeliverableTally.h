#pragma once

#include "persist/Failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk
{
// What one export of deliverables came to; moved from the writer to its caller.
struct DeliverableTally
{
    std::int32_t written = 0;
    std::int32_t failed = 0;
    // Present when the take's raw recordings could not be read: kept once, however many raw
    // files were planned, and those files are counted in failed without a path.
    std::optional<library::Failure> recordingsFailure;
    std::vector<std::string> failedFiles;  // relative paths, in plan order
    int firstFileError = 0; // the system's error number for failedFiles.front(); 0 when it has none
    std::vector<std::string> refusedFiles; // among failedFiles: refused for a clashing name
};
}
