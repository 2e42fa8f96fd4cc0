/*
 * Turns whatever exception is in flight into a Refusal with a message fit for the user and a
 * detail fit for the log. Code in the pack layer throws a Refused through refuse; a catch handler
 * further out calls toRefusal or refusalText, which rethrow the current exception and sort it by
 * type. Store and migration errors go on to their own mappers, and the results are put together by
 * make. The caller's context is added at this last step, so the thrower doesn't need to know which
 * operation it serves. Both converters depend on being called while the exception is still being
 * handled.
 */
#include "persist/PackRefusal.h"

#include "kit/sql/MigrationError.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/ResultCode.h"
#include "kit/sql/StoreError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

namespace vesk::pack::detail
{
namespace
{
using namespace korvell::sql::sqlite::resultcode;

// Counts bytes of the original detail before escaping, so the finished text can be longer.
constexpr std::size_t kDetailBytes = 600;

constexpr const char* kNotAPack = "it is not a Halcyra pack";
constexpr const char* kDamaged = "the file is damaged or incomplete";
constexpr const char* kInternal = "an internal error";
constexpr const char* kReadWrite = "the file could not be read or written";

// Puts the caller's context in front of the words: "The pack could not be opened" and "it was
// cancelled" become "The pack could not be opened: it was cancelled". The step stays 0 unless the
// error carries a version.
Refusal make (std::string_view context, RefusalKind kind, std::string_view words, std::string detail,
              std::int32_t step = 0)
{
    return { kind, std::string (context) + ": " + std::string (words), std::move (detail), step };
}

// A trigger's refusal is "table: rule"; the rule alone is what the user reads.
std::string constraintWords (const korvell::sql::sqlite::StoreError& e)
{
    // The store error's text may start with a prefix that ends in "): "; what follows it is the
    // message proper. From "x (y): tags: too long" this leaves "tags: too long", and a text
    // without that mark is kept whole.
    const std::string_view text = e.what();
    const auto cut = text.find ("): ");
    const auto message = cut == std::string_view::npos ? text : text.substr (cut + 3);
    if (e.code() == constraintTrigger)
    {
        // The part before the colon is dropped only if it looks like a table name, that is
        // lower-case letters and underscores. "tags: too long" gives "too long", while a message
        // that starts with ordinary words and a colon falls through to the general wording.
        const auto colon = message.find (": ");
        if (colon != std::string_view::npos && colon > 0
            && message.substr (0, colon).find_first_not_of ("abcdefghijklmnopqrstuvwxyz_") == std::string_view::npos)
            return std::string (message.substr (colon + 2));
    }
    if (e.code() == constraintForeignKey)
        return "it names a value the pack's lists do not hold";
    return "a value is outside what a pack accepts";
}

// The same code can mean different things to a reader and a writer: when reading, a broken
// constraint means a damaged file, when writing, a value that breaks a rule. The reading flag
// picks between them.
Refusal fromStoreError (std::string_view context, bool reading, const korvell::sql::sqlite::StoreError& e)
{
    using Kind = korvell::sql::sqlite::StoreError::Kind;
    // SQLite's extended codes keep the primary code in the low byte, so 1811, a trigger's
    // constraint failure, becomes 19 here. constraintWords compares the full code instead, because
    // it has to tell the constraints apart.
    switch (e.code() & 0xFF)
    {
        case perm: case busy: case locked: case nomem: case readonly: case ioerr: case full: case cantopen:
            return make (context, RefusalKind::ioFailed, kReadWrite, e.what());
        // A progress handler that stops a statement shows up as this code. readChecked looks at
        // its cancel flag before it converts the exception, so a cancelled read is not reported in
        // these words.
        case interrupt:
            return make (context, RefusalKind::damaged, "reading it took more work than a pack can take", e.what());
        case corrupt: case notadb:
            return make (context, RefusalKind::damaged, kDamaged, e.what());
        case toobig:
            return make (context, reading ? RefusalKind::damaged : RefusalKind::breaksRule,
                         "a value is larger than a pack holds", e.what());
        case constraint:
            if (reading)
                return make (context, RefusalKind::damaged, "the pack holds a row a pack cannot hold", e.what());
            return make (context, RefusalKind::breaksRule, constraintWords (e), e.what());
        default:
            break;
    }
    // Reached only by codes the switch doesn't name, so an open that failed for a listed reason
    // keeps the more exact wording above.
    if (e.kind() == Kind::open)
        return make (context, RefusalKind::ioFailed, "the file could not be opened", e.what());
    if (reading)
        return make (context, RefusalKind::damaged, kDamaged, e.what());
    return make (context, RefusalKind::internal, kInternal, e.what());
}

// The error's version travels on as the refusal's formatStep for a newer store and for a
// mismatched record; the other kinds leave it at 0.
Refusal fromMigrationError (std::string_view context, const korvell::sql::MigrationError& e)
{
    using Kind = korvell::sql::MigrationError::Kind;
    switch (e.kind())
    {
        case Kind::newerStore:
            return make (context, RefusalKind::newerApp, "it was made by a newer version of the app; update the app",
                         e.what(), e.version());
        case Kind::notOurStore:
            return make (context, RefusalKind::notAPack, kNotAPack, e.what());
        case Kind::foreignKeys:
            return make (context, RefusalKind::damaged, kDamaged, e.what());
        case Kind::versionMissing: case Kind::edited: case Kind::nameChanged:
            return make (context, RefusalKind::unknownFormat, "its record of the pack format is not this app's", e.what(),
                         e.version());
        default:
            return make (context, RefusalKind::internal, kInternal, e.what());
    }
}
}

void refuse (RefusalKind kind, std::string message, std::string detail)
{
    // The message holds the bare words. toRefusal adds the context later, so a context given here
    // would appear twice.
    throw Refused { kind, std::move (message), std::move (detail), 0 };
}

Refusal toRefusal (std::string_view context, bool reading)
{
    try
    {
        // Rethrows the exception being handled so the clauses below can sort it by type. With no
        // exception in flight this would end the process through std::terminate. The clauses for
        // derived types must stay ahead of std::exception, which would otherwise take
        // filesystem_error and bad_alloc first.
        throw;
    }
    catch (const Refused& r)
    {
        return make (context, r.kind, r.message, r.detail, r.formatStep);
    }
    catch (const korvell::sql::MigrationError& e)
    {
        return fromMigrationError (context, e);
    }
    catch (const korvell::sql::sqlite::ProfileMismatch& e)
    {
        if (e.setting() == korvell::sql::sqlite::ProfileMismatch::applicationId)
            return make (context, RefusalKind::notAPack, kNotAPack, e.what());
        return make (context, RefusalKind::notAsWritten, "the file was made with other storage settings than a pack's",
                     e.what());
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        return fromStoreError (context, reading, e);
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        return make (context, RefusalKind::ioFailed, kReadWrite, e.what());
    }
    catch (const std::bad_alloc&)
    {
        return make (context, RefusalKind::ioFailed, "not enough memory", "std::bad_alloc");
    }
    catch (const std::exception& e)
    {
        return make (context, RefusalKind::internal, kInternal, e.what());
    }
    catch (...)
    {
        return make (context, RefusalKind::internal, kInternal, "an unknown exception");
    }
}

std::string sanitisedDetail (std::string_view detail)
{
    std::string out;
    out.reserve (kDetailBytes + 3);
    for (const auto c : detail.substr (0, kDetailBytes))
    {
        // Where char is signed, a byte such as 0xC3 is negative and would fail the range test and
        // print wrongly; as unsigned char it is 195 and comes out as "\xC3".
        const auto byte = static_cast<unsigned char> (c);
        if (byte >= 0x20 && byte <= 0x7E)
        {
            out.push_back (c);
            continue;
        }
        // Four characters, as in "\x0A", and the terminating zero. Escaping line breaks also keeps
        // a detail on one log line.
        char escaped[5];
        std::snprintf (escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
    }
    if (detail.size() > kDetailBytes)
        out += "...";
    return out;
}

Refusal refusalText (std::string_view context, bool reading) noexcept
{
    try
    {
        // Building the refusal allocates strings, and that can throw again when memory is short.
        // The outer catch turns such a second failure into the fixed refusal below.
        auto refusal = toRefusal (context, reading);
        refusal.detail = sanitisedDetail (refusal.detail);
        return refusal;
    }
    catch (...)
    {
        Refusal none;
        none.kind = RefusalKind::ioFailed;
        try
        {
            // Even this assignment may allocate, so it has its own try; should it throw, the
            // refusal goes out with its kind set and an empty message.
            none.message = "out of memory";
        }
        catch (...)
        {
        }
        return none;
    }
}

std::string errnoText()
{
    // Has to be called before another library call can overwrite errno.
    return std::strerror (errno);
}
}
