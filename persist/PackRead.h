#pragma once

#include "persist/PackLimits.h"
#include "persist/PackRefusal.h"

#include <filesystem>
#include <functional>
#include <variant>

namespace vesk::pack
{
// What reading a pack came to: the verified contents, or why the file was refused.
using ReadResult = std::variant<Verified, Refusal>;

// The only way a ".cabpack" enters the application. Copies the file into a private folder made
// under folder (created when missing), verifies the copy against a pristine store built from the
// pack chain (once per process and format step, then compared from memory) under tight limits and
// the budget, reads the contents and applies the content rules.
// The file itself is only read. Runs on a thread of its own with a 64 MiB stack while the caller
// waits; never throws. A refusal's message begins "The pack could not be opened: ".
ReadResult read (const std::filesystem::path& path, const std::filesystem::path& folder, const ReadLimits& limits);
}

namespace vesk::pack::detail
{
using ReaderJob = std::function<void()>;

// True when the job ran to its end on a new joinable thread with a 64 MiB stack, joined again.
bool runOnBigStack (ReaderJob job);

// The thread's entry: runs the job behind the pointer; an exception or an empty job is swallowed.
void* readerEntry (void* job);

// Every step of a read, on the calling thread; every failure becomes a Refusal.
ReadResult readChecked (const std::filesystem::path& path, const std::filesystem::path& folder, const ReadLimits& limits);
}
