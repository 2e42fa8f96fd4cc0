/*
 * Runs command-line tools as child processes and turns the text they print into values a test can
 * compare. run() does the spawning and collecting, and sqliteShell(), soxiFacts() and
 * sndfileFacts() build on it. The helpers number() and field() report text they cannot read as -1
 * instead of throwing. filesEndingWith() stands apart and only walks a folder.
 */
#include "tests/road/OutsideReaders.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace road
{
Ran run (const std::vector<std::string>& command)
{
    Ran ran;
    int ends[2];
    if (command.empty() || ::pipe (ends) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both output streams share one pipe, so a tool's error text lands in ran.output too.
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, ends[0]);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", 0, 0);
    // posix_spawnp takes pointers to non-const char, hence a copy, which must stay unchanged while
    // argv points into it.
    std::vector<std::string> words (command);
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next; while it stayed open, the read loop would never see
    // end of file.
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);
    if (spawned != 0)
    {
        ::close (ends[0]);
        ran.output = "could not start " + command[0];
        return ran;
    }
    char buffer[4096];
    // The pipe is drained before waitpid, because a child that fills it would block in its write
    // and never exit.
    for (;;)
    {
        const auto n = ::read (ends[0], buffer, sizeof (buffer));
        if (n > 0)
            ran.output.append (buffer, static_cast<std::size_t> (n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close (ends[0]);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    ran.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return ran;
}

// The SQL goes as one argument with no command shell between, so its quotes and spaces need no
// escaping.
Ran sqliteShell (const std::filesystem::path& database, const std::string& sql)
{
    return run ({ "sqlite3", "-readonly", "-batch", database.string(), sql });
}

namespace
{
std::string trimmed (std::string s)
{
    while (! s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Leading blanks are skipped and reading stops at the first character that is no digit; text
// without a number, or one out of range, gives -1.
long long number (const std::string& text)
{
    try
    {
        return std::stoll (text);
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

// The number after "key" and the colon on the line that starts with it.
long long field (const std::string& report, const std::string& key)
{
    std::istringstream lines (report);
    for (std::string line; std::getline (lines, line);)
    {
        // A match at position 0 only, so a key in the middle of a line is passed over.
        if (line.rfind (key, 0) != 0)
            continue;
        const auto colon = line.find (':');
        if (colon != std::string::npos)
            return number (line.substr (colon + 1));
    }
    return -1;
}
}

WavFacts soxiFacts (const std::filesystem::path& wav)
{
    const auto ask = [&wav] (const char* option) { return number (trimmed (run ({ "soxi", option, wav.string() }).output)); };
    return { static_cast<int> (ask ("-c")), static_cast<int> (ask ("-r")), static_cast<int> (ask ("-b")), ask ("-s") };
}

WavFacts sndfileFacts (const std::filesystem::path& wav)
{
    const auto report = run ({ "sndfile-info", wav.string() }).output;
    WavFacts facts;
    facts.channels = static_cast<int> (field (report, "Channels"));
    facts.rate = static_cast<int> (field (report, "Sample Rate"));
    facts.frames = field (report, "Frames");
    // The low half of libsndfile's format word is its sample type: 2, 3 and 4 are 16-, 24- and
    // 32-bit PCM, 6 is 32-bit float.
    std::istringstream lines (report);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("Format", 0) == 0 && line.find ("0x") != std::string::npos)
        {
            // For example 0x10003 masks to 3, which gives 24 bits; a type not listed gives 0.
            const auto word = std::stoll (line.substr (line.find ("0x") + 2), nullptr, 16);
            const auto type = word & 0xffff;
            facts.bits = type == 2 ? 16 : type == 3 ? 24 : (type == 4 || type == 6) ? 32 : 0;
        }
    return facts;
}

std::vector<std::filesystem::path> filesEndingWith (const std::filesystem::path& folder, const std::string& suffix)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error code a missing folder yields an empty list, and a failed step ends the walk
    // with what was found so far.
    for (std::filesystem::recursive_directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const auto name = it->path().filename().string();
        // The size test comes first, since the subtraction would wrap for a name shorter than the
        // suffix.
        if (it->is_regular_file() && name.size() >= suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back (it->path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort (found.begin(), found.end());
    return found;
}
}
