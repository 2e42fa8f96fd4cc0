#pragma once

#include "export/ExportPlan.h"
#include "model/PackModel.h"
#include "persist/PackRefusal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What crosses the pack build's boundary: the job the pack maker hands over, the progress it
// watches and cancels through, and the one result the build returns.
namespace vesk::packexport
{
// One IR file of the pack, planned by the pack maker.
struct PlannedFile
{
    std::int32_t takeNumber = 0; // the PackTake whose IRs the file holds
    std::string mixName;         // the take's mix whose render it holds; empty for a microphone
    // For a microphone the mic index is the channel's position in the take; for a mix it is -1.
    exportplan::Deliverable deliverable;
};

// Shared read-only between the maker and the build; nothing in it changes during a build.
struct Job
{
    PackModel contents; // written into the pack file and the reference for the read-back
    std::vector<PlannedFile> plannedFiles; // in plan order
    std::string reportHtml;
    std::string licenceText;
    std::vector<std::pair<std::string, std::string>> pictures; // name inside the pack folder, SVG text
};

// Where the build's workers are, for a watcher that follows the work more closely than the fraction.
enum class Step : std::int32_t
{
    irFile,   // an IR file was dealt with (written or failed)
    readBack, // the read-back of the written pack file begins
};

struct Progress
{
    std::function<void (double fraction)> report; // called on the build's thread; may be empty
    const std::atomic<bool>* cancel = nullptr;     // set by the maker's thread; may be null; seen between files
    std::function<void (Step)> reached; // called on the worker at the step, from several at once; may be empty
    std::size_t mostThreads = 0;        // worker threads at most; 0: one per core
};

struct Built
{
    enum class Kind : std::int32_t
    {
        saved = 0,
        cancelled = 1,
        mismatch = 2,        // the plan, the pictures and the contents do not agree
        filesFailed = 3,     // the IR files were not all written
        packFailed = 4,      // the pack file was refused by its writer or by the read-back
        readBackDiffers = 5,
        ioFailed = 6,        // a folder or file of the build, or the zip, was not made or not put in place
    };

    Kind kind = Kind::saved;
    std::string message; // technical, for the log; empty when saved or cancelled
    std::int32_t written = 0;
    std::int32_t failed = 0;
    std::vector<std::string> failedFiles;
    std::optional<pack::Refusal> refusal;
    bool refusedOnReading = false;
    std::int32_t fileCount = 0; // files put into the zip
    std::int64_t bytes = 0;     // size of the zip in its place
};
}
