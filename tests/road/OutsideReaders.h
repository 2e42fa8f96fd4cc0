#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Programs that are not the application's, reading what it wrote: Debian's sqlite3 shell, sox's
// soxi, libsndfile's sndfile-info and unzip. Each runs without a shell; what it printed comes back.
namespace road
{
struct Ran
{
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

Ran run (const std::vector<std::string>& command);

// The sqlite3 shell on a read-only connection to the file: one query, its rows as "a|b|c" lines.
Ran sqliteShell (const std::filesystem::path& database, const std::string& sql);

// What a reader says a WAV file holds.
struct WavFacts
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    long long frames = 0;
};
WavFacts soxiFacts (const std::filesystem::path& wav);
WavFacts sndfileFacts (const std::filesystem::path& wav);

// Every file under the folder whose name ends with the suffix, sorted.
std::vector<std::filesystem::path> filesEndingWith (const std::filesystem::path& folder, const std::string& suffix);
}
