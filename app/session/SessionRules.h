#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Session page's rules that need no window: the words of a deleted session's row and which
// session opens when the open one is deleted.
namespace vesk::sessions
{
// A size in megabytes of 1,000,000 bytes: one decimal below 10,000,000 bytes ("9.5 MB"), whole
// megabytes from there on ("13 MB"); halves round up.
std::string megabytesText (std::int64_t bytes);

// "{n} take" for one, "{n} takes" for every other count, whatever the language.
std::string takesText (std::int64_t takes);

// "deleted 2026-03-02  ·  3 takes  ·  1.2 MB", the date in local time.
std::string deletedInfo (std::int64_t deletedAtMs, std::int64_t takes, std::int64_t bytes);

// The chooser row to open once the session in row `selected` of `count` rows is deleted: the next
// one, the last wrapping to the first, row 0 for a selection outside the rows; none when no other
// row is left.
std::optional<int> rowAfterDelete (int count, int selected);

// The length a session's sweep chooser takes from its takes (oldest first, each with its sweep
// length or none): the newest take's that lies within 1e-6 s of 5, 10, 15 or 20 s; none when no
// take has such a length.
std::optional<int> lastSweepSeconds (const std::vector<std::optional<double>>& sweepSeconds);
}
