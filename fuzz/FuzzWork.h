#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// What every fuzz target shares: one private work folder for the run, the input written into it
// as a file, and a stop that names the broken rule. FuzzWork.cpp also takes the place of the C
// library's mkdtemp and stat calls, so that folder names and the temporary volume's device number
// come out the same on every run.
namespace vesk::fuzzing
{
// Made once per run under the temporary folder and removed when the fuzzer exits normally; a
// crash leaves it for study.
const std::filesystem::path& workFolder();

// The input as the file name inside the work folder; stops the run when it cannot be written.
std::filesystem::path writeInput (const std::string& name, const std::uint8_t* data, std::size_t size);

// True when the folder is missing or holds nothing.
bool emptyOrMissing (const std::filesystem::path& folder);

[[noreturn]] void fail (const char* target, const std::string& why);
}
