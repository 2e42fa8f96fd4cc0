#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"
#include "persist/ConnectionState.h"
#include "persist/Lookup.h"
#include "persist/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <pthread.h>

namespace vesk::library
{
// Receives one line per failure; when empty, lines go to the standard error stream.
using FailureLog = std::function<void (const std::string& line)>;

// A statement the library keeps prepared, handed out for one use: it comes reset and is reset
// again (its bindings, and SQLite's copies of bound texts and blobs, let go) when the handle goes.
class ReusedStatement
{
public:
    struct Kept
    {
        korvell::sql::sqlite::Statement statement;
        bool inUse = false;
    };

    ReusedStatement (Kept& kept) noexcept;
    explicit ReusedStatement (korvell::sql::sqlite::Statement own) noexcept;
    ReusedStatement (const ReusedStatement&) = delete;
    ReusedStatement& operator= (const ReusedStatement&) = delete;
    ~ReusedStatement();

    korvell::sql::sqlite::Statement& operator*() noexcept { return kept != nullptr ? kept->statement : *own; }
    korvell::sql::sqlite::Statement* operator->() noexcept { return &**this; }

private:
    Kept* kept = nullptr;
    std::optional<korvell::sql::sqlite::Statement> own;
};

// One open library: its connection and what every operation on it needs. It belongs to the thread
// that opened it (the message thread); every operation runs through guard on that thread.
class Library
{
public:
    struct LookupCache
    {
        std::map<std::string, std::int64_t> ids;
        std::map<std::int64_t, std::string> codes;
    };

    Library (korvell::sql::sqlite::Db connection, std::string filePath, FailureLog log);
    Library (Library&&) noexcept = default;
    Library& operator= (Library&&) noexcept = default;
    ~Library();

    korvell::sql::sqlite::Db db;
    // Declared after db, so they are finalized before its connection closes.
    std::map<std::string, ReusedStatement::Kept, std::less<>> keptStatements;
    std::string path;
    FailureLog failureLog;
    pthread_t owner;
    std::vector<LookupCache> lookups;

    // Runs one operation on this library: refuses a caller on another thread without touching the
    // connection, turns whatever the operation throws into the Result's failure and logs it once.
    template <typename Op>
    auto guard (std::string_view what, Op&& op) -> Result<std::invoke_result_t<Op&>>;

    void logFailure (const Failure& failure) const;
    static void logFailure (const FailureLog& log, const Failure& failure);

    // Makes the file (existing false, with its folders) or opens it (existing true); a descriptor
    // of 0 or more is held on the file by the caller and every connection must reach that file.
    // Never throws; every failure is logged before it is returned.
    static Result<Library> open (const std::string& path, FailureLog log, bool existing, int descriptor);

    // The store connection of an existing file; none when a connection does not reach the file
    // behind the descriptor (state says why). Throws the store kit's exceptions.
    static std::optional<korvell::sql::sqlite::Db> openExisting (const std::string& path, int descriptor,
                                                                  transfer::ConnectionState& state);

    // Fills the id-to-code maps of the ten lookups and insists on float32 samples; throws.
    void loadLookups();

    // Throw a Refusal: damaged for an id no row has, invalid for an unknown code.
    const std::string& lookupCode (Lookup lookup, std::int64_t id) const;
    std::int64_t lookupId (Lookup lookup, std::string_view code) const;

    bool onOwnerThread() const noexcept;

    // The statement of sql (one fixed text of the program), prepared on its first use and kept
    // with the connection: a writer that runs many times a save prepares its statement, and the
    // triggers that statement fires, once. A text already in use is prepared afresh for this use.
    // Owner thread; throws the store kit's exceptions.
    ReusedStatement reuse (std::string_view sql);

    // Owner thread. Holds every write back: the connection turns query-only, so whatever an
    // operation writes fails before anything reaches the file, and the guard reports it with the
    // kind and reason given (a failure whose message is the reason alone). Reads go on.
    Result<void> holdWrites (Failure why);
    Result<void> releaseWrites();
    // The reason writes are held; none while they are not.
    const std::optional<Failure>& writesHeld() const noexcept { return heldWrites; }

private:
    Failure wrongThread (std::string_view what) const;
    // Whether the failure is a write refused because writes are held.
    bool metHold (const Failure& failure) const noexcept;
    // The failure a write met while writes are held, in the words of the hold.
    Failure heldBack (std::string_view what, Failure failure) const;
    // What an operation met, told by the file's state where that is the cause: a journal beside
    // the file that is not a regular file, or writes held.
    Failure blame (std::string_view what, Failure failure);

    std::optional<Failure> heldWrites;
};

// Message thread. Proves an exclusive lock can be had and the header written, leaving the file as
// it was; runs through the guard with the opening's action text.
Result<void> probeWritable (Library& library);

template <typename Op>
auto Library::guard (std::string_view what, Op&& op) -> Result<std::invoke_result_t<Op&>>
{
    using T = std::invoke_result_t<Op&>;

    if (! onOwnerThread())
    {
        auto failure = wrongThread (what);
        logFailure (failure);
        return failure;
    }

    Failure failure;
    try
    {
        if constexpr (std::is_void_v<T>)
        {
            op();
            return Result<void> {};
        }
        else
        {
            return Result<T> (op());
        }
    }
    catch (...)
    {
        failure = detail::failureFromException (what);
    }
    failure = blame (what, std::move (failure));
    logFailure (failure);
    return failure;
}
}
