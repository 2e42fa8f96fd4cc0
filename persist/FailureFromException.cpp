/*
 * Rethrows the exception in flight and sorts it by type into a Failure. A refusal already knows
 * its kind and is copied across; a migration error becomes a mismatch with a sub-code; a store
 * error is sorted mainly by its SQLite code. The original text of the kit's errors goes into the
 * detail, so the message can stay in plain words. Whatever matches nothing more exact ends as an
 * internal error.
 */
#include "persist/Failure.h"

#include "kit/sql/MigrationError.h"
#include "kit/sql/ResultCode.h"
#include "kit/sql/StoreError.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

// Classifies whatever an operation throws: the library's own refusals, the store kit's errors and
// anything else.
namespace vesk::library::detail
{
namespace
{
using namespace korvell::sql::sqlite::resultcode;

constexpr const char* kInternalReason = "an internal error";

Failure fromRefusal (std::string_view what, const detail::Refusal& r)
{
    // failureOf sets only kind, message and detail, so the remaining fields are copied one by one;
    // a new field in Refusal needs a line here as well.
    Failure f = failureOf (r.kind, what, r.message, r.detail);
    f.sqliteCode = r.sqliteCode;
    f.subCode = r.subCode;
    f.migrationStep = r.migrationStep;
    f.placeCode = r.placeCode;
    return f;
}

Failure fromMigrationError (std::string_view what, const korvell::sql::MigrationError& e)
{
    using Kind = korvell::sql::MigrationError::Kind;
    const auto step = e.version();
    std::string reason;
    // Stands for the cases below that set no sub-code of their own, a read-only open of an older
    // library among them.
    Mismatch sub = Mismatch::schema;

    switch (e.kind())
    {
        case Kind::newerStore:
            reason = "it was made by a newer version of the app";
            sub = Mismatch::newerApp;
            break;
        case Kind::edited:
        case Kind::nameChanged:
            reason = "it was made with an earlier draft of the app's database layout (migration "
                   + std::to_string (step) + " changed)";
            sub = Mismatch::changedMigration;
            break;
        case Kind::notOurStore:
            reason = "the file is not a Halcyra library";
            sub = Mismatch::notALibrary;
            break;
        case Kind::readOnlyBehind:
            reason = "it was made by an older version of the app, and a read-only open cannot bring it up to date";
            break;
        default:
            reason = "its schema does not match this version of the app";
            break;
    }

    Failure f = failureOf (FailureKind::mismatch, what, reason, e.what());
    f.subCode = sub;
    f.migrationStep = step;
    return f;
}

Failure fromStoreError (std::string_view what, const korvell::sql::sqlite::StoreError& e)
{
    using Kind = korvell::sql::sqlite::StoreError::Kind;
    const int code = static_cast<int> (e.code());

    // Decided by the error's kind before its code is looked at, so a missing file reads as gone
    // and not as a general read or open failure.
    if (e.kind() == Kind::noStore)
    {
        Failure f = failureOf (FailureKind::gone, what, "the file is not there", e.what());
        f.sqliteCode = code;
        return f;
    }

    FailureKind kind = FailureKind::internal;
    std::string reason = kInternalReason;
    Mismatch sub = Mismatch::none;

    // The low byte is SQLite's primary code: 1811 & 0xff is 19, a constraint. The full code stays
    // in use for constraintReason and for f.sqliteCode, which need the extended part.
    switch (code & 0xff)
    {
        case perm: case nomem: case readonly: case ioerr: case cantopen:
            kind = FailureKind::io;
            reason = "the library file could not be read or written";
            break;
        // These labels are SQLite result codes, not values of FailureKind: a locked result gives
        // FailureKind::busy.
        case busy: case locked:
            kind = FailureKind::busy;
            reason = "the library is busy in another window or program; try again";
            break;
        case corrupt: case notadb:
            kind = FailureKind::damaged;
            reason = "the library file is damaged";
            break;
        case full:
            kind = FailureKind::io;
            reason = "the disk is full";
            break;
        case toobig:
            kind = FailureKind::rule;
            reason = "it is larger than the library can hold in one piece";
            break;
        case constraint:
            kind = FailureKind::rule;
            reason = detail::constraintReason (code, detail::sqliteMessage (e.what()));
            break;
        default:
            // The error's kind counts only when the code settled nothing. A failed open with the
            // code cantopen has already been given the read or write reason above.
            if (e.kind() == Kind::open)
            {
                kind = FailureKind::io;
                reason = "the library file could not be opened";
            }
            else if (e.kind() == Kind::profileMismatch)
            {
                kind = FailureKind::mismatch;
                reason = "the file was made with other storage settings";
                sub = Mismatch::storageSettings;
            }
            break;
    }

    Failure f = failureOf (kind, what, reason, e.what());
    f.sqliteCode = code;
    f.subCode = sub;
    return f;
}

std::string typeName (const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must go back through free and not
    // delete. On failure it returns null, for which unique_ptr calls no deleter, and the raw type
    // name is used.
    const std::unique_ptr<char, decltype (&std::free)> name (abi::__cxa_demangle (type.name(), nullptr, nullptr, &status),
                                                             &std::free);
    return status == 0 && name != nullptr ? std::string (name.get()) : std::string (type.name());
}

}

Failure failureFromException (std::string_view what)
{
    try
    {
        // With no exception in flight a bare throw ends the program through std::terminate, so
        // this must run under a catch block.
        throw;
    }
    catch (const Refusal& r)
    {
        return fromRefusal (what, r);
    }
    catch (const korvell::sql::MigrationError& e)
    {
        return fromMigrationError (what, e);
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        return fromStoreError (what, e);
    }
    catch (const std::bad_alloc& e)
    {
        // Has to stand before the handler for std::exception, its base class, since the first
        // handler that fits wins. The kind matches the one fromStoreError gives SQLite's nomem,
        // and typeid names the actual type, such as a class derived from bad_alloc.
        return failureOf (FailureKind::io, what, "not enough memory", typeName (typeid (e)));
    }
    catch (const std::exception& e)
    {
        return failureOf (FailureKind::internal, what, kInternalReason, e.what());
    }
    catch (...)
    {
        // Catches thrown values outside std::exception, which offer no text to keep.
        return failureOf (FailureKind::internal, what, kInternalReason, "an unknown exception");
    }
}

}
