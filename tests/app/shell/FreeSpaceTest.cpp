#include "app/shell/FreeSpace.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "tests/app/shell/OwnLibrary.h"

#include <gtest/gtest.h>

// Giving the library's free pages back in the upkeep's small steps.
namespace
{
class FreeSpace : public OwnLibrary
{
protected:
    std::int64_t freePageCount()
    {
        korvell::sql::sqlite::Statement count (library().db, "PRAGMA freelist_count");
        return count.step() ? count.getInt64 ("freelist_count") : -1;
    }
    // Frees about a megabyte of pages, some 60 of them.
    void freePages() { library().db.exec ("CREATE TABLE scratch (b BLOB); INSERT INTO scratch VALUES (zeroblob(1000000)); DROP TABLE scratch;"); }
};
}

TEST_F (FreeSpace, StepsStopWhenTheFileHasNoFreePage)
{
    const auto refused = vesk::freespace::giveBack (library(), 0);
    ASSERT_FALSE (refused.ok());
    EXPECT_EQ (refused.failure().kind, vesk::library::FailureKind::invalid);

    // A fresh library has no free page: the first step finds that and stops stepping.
    vesk::freespace::Stepper stepper;
    EXPECT_FALSE (stepper.step (library()).has_value());
    EXPECT_FALSE (stepper.mayGiveBack);

    // Pages freed by a deletion are given back 16 at a time until none is left.
    freePages();
    stepper.mayGiveBack = true;
    int steps = 0;
    while (stepper.mayGiveBack && steps < 100)
    {
        ASSERT_FALSE (stepper.step (library()).has_value());
        ++steps;
    }
    EXPECT_GE (steps, 3);
    EXPECT_FALSE (stepper.mayGiveBack);
}

TEST_F (FreeSpace, ABusyLibraryGivesExactly100QuietTicks)
{
    freePages();
    auto other = korvell::sql::sqlite::openFile (data / "library.db", korvell::sql::sqlite::OpenMode::readWrite);
    other.exec ("BEGIN IMMEDIATE");

    vesk::freespace::Stepper stepper;
    EXPECT_FALSE (stepper.step (library()).has_value()); // busy: no word of it
    EXPECT_TRUE (stepper.mayGiveBack);
    EXPECT_EQ (stepper.waitTicks, vesk::freespace::kBusyWaitTicks);
    other.exec ("COMMIT");

    const auto freed = freePageCount();
    ASSERT_GT (freed, vesk::freespace::kPagesPerStep);
    for (int tick = 0; tick < vesk::freespace::kBusyWaitTicks; ++tick)
        ASSERT_FALSE (stepper.step (library()).has_value());
    EXPECT_EQ (stepper.waitTicks, 0);
    EXPECT_EQ (freePageCount(), freed); // the quiet ticks touched nothing

    EXPECT_FALSE (stepper.step (library()).has_value());
    EXPECT_EQ (freePageCount(), freed - vesk::freespace::kPagesPerStep);
}
