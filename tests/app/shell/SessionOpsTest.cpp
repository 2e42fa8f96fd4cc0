/*
 * Runs the session operations inside library.guard, which hands back either a value or a failure
 * with a kind. One session is created, marked as deleted directly in the database, and then asked
 * for through touchSession and readLiveSessions.
 */
#include "kit/sql/Statement.h"
#include "persist/SessionOps.h"
#include "tests/app/shell/OwnLibrary.h"

// The session operations start-up uses, on a library without a window.
TEST_F (OwnLibrary, SessionOperationsRefuseBlankNamesAndDeletedSessions)
{
    auto& library = this->library();
    const auto blank = library.guard ("test", [&] { return vesk::library::insertSession (library, " \t", "Jo", "cm"); });
    ASSERT_FALSE (blank);
    EXPECT_EQ (blank.failure().kind, vesk::library::FailureKind::invalid);

    const auto unit = library.guard ("test", [&] { return vesk::library::insertSession (library, "A", "Jo", "mm"); });
    ASSERT_FALSE (unit);

    const auto made = library.guard ("test", [&] { return vesk::library::insertSession (library, "A", "Jo", "cm"); });
    ASSERT_TRUE (made);
    const auto id = made.value();
    ASSERT_TRUE (library.guard ("test", [&]
    {
        // Setting deleted_at leaves the row in its table, so the checks below are about a session
        // that still exists but counts as deleted: touching it fails as gone, and the live list
        // leaves it out.
        korvell::sql::sqlite::Statement trash (library.db, "UPDATE session SET deleted_at = 1 WHERE id = :id");
        trash.bind (":id", id.value).stepDone();
    }));
    const auto reopened = library.guard ("test", [&] { return vesk::library::touchSession (library, id); });
    ASSERT_FALSE (reopened);
    EXPECT_EQ (reopened.failure().kind, vesk::library::FailureKind::gone);
    const auto live = library.guard ("test", [&] { return vesk::library::readLiveSessions (library); });
    ASSERT_TRUE (live);
    EXPECT_TRUE (live.value().empty());
}
