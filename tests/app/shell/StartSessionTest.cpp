#include "tests/app/shell/MainFixture.h"

#include "persist/LibraryInUse.h"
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
    const auto first = Probe::currentSession (*main)->id;
    main.reset();

    // Another session opened since, as another run of the application would leave the library.
    std::optional<vesk::library::Id<vesk::library::SessionTag>> second;
    {
        vesk::library::LibraryInUse hold;
        ASSERT_TRUE (hold.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = hold.store()->library;
        const auto made = library.guard ("test", [&] { return vesk::library::insertSession (library, "  Marshall 1960A ", " Jo ", "in"); });
        ASSERT_TRUE (made);
        second = made.value();
        ASSERT_TRUE (library.guard ("test", [&] { return vesk::library::touchSession (library, *second); }));
    }

    main = std::make_unique<CaptureComponent> (libraryPath());
    const auto& current = Probe::currentSession (*main);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->id, *second);
    EXPECT_EQ (current->name, "Marshall 1960A");
    EXPECT_EQ (current->author, "Jo");
    EXPECT_EQ (current->distanceUnit, "in");
    ASSERT_EQ (Probe::sessions (*main).size(), 2u);
    EXPECT_EQ (Probe::sessions (*main)[1].id, first);
}
