/*
 * Keeps a pack's card with its session and numbers its saves. savePackCard looks the session's row
 * up inside a transaction, then either updates it, keeping its uid and raising its revision by
 * one, or inserts it with a random uid and revision 1. The card returned carries the stored uid
 * and revision, not those passed in.
 */
#include "persist/PackCard.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/SessionOps.h"
#include "persist/TakeReads.h"
#include "persist/ValueBinders.h"

#include <limits>
#include <random>
#include <span>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kCardRevision = "SELECT pack_uid, last_revision FROM pack_card WHERE session_id = :id";
// Leaves pack_uid out, so later saves keep the identity the first one made.
constexpr std::string_view kUpdateCard =
    "UPDATE pack_card SET title = :title, licence = :licence, credits = :credits, notes = :notes, "
    "last_revision = :rev WHERE session_id = :id";
constexpr std::string_view kInsertCard =
    "INSERT INTO pack_card (session_id, pack_uid, title, licence, credits, notes, last_revision) "
    "VALUES (:id, :uid, :title, :licence, :credits, :notes, :rev)";

// All 128 bits from the device, least significant byte first per 32-bit draw; no version bits.
std::array<std::uint8_t, 16> freshUid()
{
    std::random_device device ("/dev/urandom");
    std::array<std::uint8_t, 16> uid {};
    for (std::size_t word = 0; word < 4; ++word)
    {
        // A draw of 0x0A0B0C0D is stored as 0D 0C 0B 0A; four draws fill the 16 bytes.
        const auto value = static_cast<std::uint32_t> (device());
        for (std::size_t b = 0; b < 4; ++b)
            uid[word * 4 + b] = static_cast<std::uint8_t> (value >> (8 * b));
    }
    return uid;
}

// Binds what both statements share; the caller adds :id, and :uid for the insert. The revision is
// a parameter of its own because the one in the card is ignored.
void bindCardTexts (Statement& statement, const AuthorCard& card, std::int32_t revision)
{
    statement.bind (":title", card.title);
    statement.bind (":licence", card.licence);
    detail::bindOptionalText (statement, ":credits", card.credits);
    detail::bindOptionalText (statement, ":notes", card.notes);
    statement.bind (":rev", revision);
}
}

Result<AuthorCard> savePackCard (Library& library, Id<SessionTag> session, const AuthorCard& card)
{
    return library.guard (kKeepCardAction, [&]
    {
        if (openedFromPack (library.db, session))
            detail::refuse (FailureKind::rule, "a session opened from a pack is not packed again");

        // The lookup and the write share one transaction, so the new revision follows from the row
        // it replaces.
        korvell::sql::sqlite::Transaction transaction (library.db);
        Statement existing (library.db, kCardRevision);
        existing.bind (":id", session.value);

        auto saved = card;
        if (existing.step())
        {
            saved.uid = detail::readUid (existing, "pack_uid");
            const auto last = detail::readInt (existing, "last_revision");
            // Checked before adding, since signed overflow is undefined: 4 becomes 5, but
            // 2147483647 is refused.
            if (last == std::numeric_limits<std::int32_t>::max())
                detail::refuse (FailureKind::damaged, "a stored value is out of range (last_revision)");
            saved.lastRevision = last + 1;
            Statement update (library.db, kUpdateCard);
            bindCardTexts (update, card, saved.lastRevision);
            update.bind (":id", session.value);
            update.stepDone();
        }
        else
        {
            saved.uid = freshUid();
            saved.lastRevision = 1;
            Statement insert (library.db, kInsertCard);
            insert.bind (":id", session.value);
            insert.bind (":uid", std::span<const std::uint8_t> (saved.uid));
            bindCardTexts (insert, card, saved.lastRevision);
            insert.stepDone();
        }
        transaction.commit();
        return saved;
    });
}
}
