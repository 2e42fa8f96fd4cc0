#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::pack
{
// Why the pack layer refused; the numbers are stored in results and compared by callers.
enum class RefusalKind : std::int32_t
{
    breaksRule = 0,    // the contents or a value break a pack's rules, or the target is taken
    ioFailed = 1,      // a file or folder could not be read, written or made; memory ran out
    tooLarge = 2,      // larger than a pack can be
    notAPack = 3,      // not a pack of this application
    isLibrary = 4,     // this application's library, not a pack
    newerApp = 5,      // made by a newer version of the application
    unknownFormat = 6, // its record of the pack format is not this application's
    notAsWritten = 7,  // storage settings, layout or fixed lists are not a pack's
    damaged = 8,       // damaged, incomplete, or more work to read than a pack may take
    sealMismatch = 9,  // the seal is missing, of the wrong length, or differs from the contents
    cancelled = 10,
    internal = 11,
};

// What the pack layer returns: nothing is thrown out of it.
struct Refusal
{
    RefusalKind kind = RefusalKind::internal;
    std::string message; // the caller's context, ": " and the words
    std::string detail;  // for the log: printable ASCII, at most 600 bytes of the original and "..."
    std::int32_t formatStep = 0;
};
}

namespace vesk::pack::detail
{
// The one exception of the layer's own making. Deliberately not a std::exception, so a handler
// for standard exceptions never swallows it.
struct Refused
{
    RefusalKind kind = RefusalKind::internal;
    std::string message; // the words
    std::string detail;
    std::int32_t formatStep = 0;
};

[[noreturn]] void refuse (RefusalKind kind, std::string message, std::string detail = {});

// Only inside a catch handler: the exception in flight as a refusal under the caller's context
// ("The pack was not written"). Reading tells the reader's wording from the writer's.
Refusal toRefusal (std::string_view context, bool reading);

// Only inside a catch handler: toRefusal with the detail made safe for a log line. Never throws.
Refusal refusalText (std::string_view context, bool reading) noexcept;

// The first 600 bytes, every byte outside 0x20 to 0x7E as "\xHH", and "..." when there was more.
std::string sanitisedDetail (std::string_view detail);

// The system's text for the current errno.
std::string errnoText();
}
