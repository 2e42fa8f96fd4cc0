#include "tests/app/shell/MainFixture.h"

#include "kit/sql/Statement.h"
#include "persist/SessionOps.h"

using Probe = CaptureComponentProbe;

TEST_F (MainComponent, AnEmptyLibraryGetsOneUntitledSessionAndOpensIt)
{
    const auto& current = Probe::currentSession (*main);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->name, "Untitled session");
    EXPECT_EQ (current->author, "Marrowfen");
    EXPECT_EQ (current->distanceUnit, "cm");
    EXPECT_TRUE (current->lastOpenedAt.has_value());
    ASSERT_EQ (Probe::sessions (*main).size(), 1u);
    EXPECT_EQ (Probe::sessions (*main).front().id, current->id);
}

TEST_F (MainComponent, StartUpOpensTheMostRecentlyOpenedSessionAndMakesNoOther)
{
    auto& library = Probe::library (*main);
    const auto first = Probe::currentSession (*main)->id;
    const auto second = library.guard ("test", [&] { return vesk::library::insertSession (library, "  Marshall 1960A ", " Jo ", "in"); });
    ASSERT_TRUE (second);
    ASSERT_TRUE (library.guard ("test", [&] { return vesk::library::markSessionOpened (library, second.value()); }));

    main.reset();
    main = std::make_unique<CaptureComponent> (libraryPath());
    const auto& current = Probe::currentSession (*main);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->id, second.value());
    EXPECT_EQ (current->name, "Marshall 1960A");
    EXPECT_EQ (current->author, "Jo");
    EXPECT_EQ (current->distanceUnit, "in");
    ASSERT_EQ (Probe::sessions (*main).size(), 2u);
    EXPECT_EQ (Probe::sessions (*main)[1].id, first);
}

TEST_F (MainComponent, SessionOperationsRefuseBlankNamesAndDeletedSessions)
{
    auto& library = Probe::library (*main);
    const auto blank = library.guard ("test", [&] { return vesk::library::insertSession (library, " \t", "Jo", "cm"); });
    ASSERT_FALSE (blank);
    EXPECT_EQ (blank.failure().kind, vesk::library::FailureKind::invalid);

    const auto unit = library.guard ("test", [&] { return vesk::library::insertSession (library, "A", "Jo", "mm"); });
    ASSERT_FALSE (unit);

    const auto id = Probe::currentSession (*main)->id;
    ASSERT_TRUE (library.guard ("test", [&]
    {
        korvell::sql::sqlite::Statement trash (library.db, "UPDATE session SET deleted_at = 1 WHERE id = :id");
        trash.bind (":id", id.value).stepDone();
    }));
    const auto reopened = library.guard ("test", [&] { return vesk::library::markSessionOpened (library, id); });
    ASSERT_FALSE (reopened);
    EXPECT_EQ (reopened.failure().kind, vesk::library::FailureKind::gone);
    const auto live = library.guard ("test", [&] { return vesk::library::readLiveSessions (library); });
    ASSERT_TRUE (live);
    EXPECT_TRUE (live.value().empty());
}
