#include "app/shell/LibraryFault.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using vesk::library::Failure;
using vesk::library::FailureKind;

TEST (LibraryFaultWords, TheBoxKeepsOnlyTheReasonAfterTheActionText)
{
    struct Case
    {
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        { "The library could not be opened: the file is not a library", "The library could not be opened: the file is not a library.\n\n/home/me/a.db" },
        { "no reason in it", "The library could not be opened: no reason in it.\n\n/home/me/a.db" },
        { "A: b: c", "The library could not be opened: b: c.\n\n/home/me/a.db" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::libraryfault::text (Failure { FailureKind::io, c.message }, "/home/me/a.db"), c.expected) << c.message;
}

TEST (LibraryFaultWords, TheDefaultLibraryIsOfferedUnlessItFailedOrTheLibraryIsLocked)
{
    const auto folder = std::filesystem::temp_directory_path() / ("halcyra-fault-" + std::to_string (::getpid()));
    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder / "sub");
    std::ofstream (folder / "library.db") << "x";
    const auto defaultLibrary = folder / "library.db";

    struct Case
    {
        const char* what;
        std::string failed;
        FailureKind kind;
        bool offered;
    };
    const Case cases[] = {
        { "another file", (folder / "mine.cablibrary").string(), FailureKind::damaged, true },
        { "the default file", defaultLibrary.string(), FailureKind::damaged, false },
        { "the default file spelled otherwise", (folder / "sub" / ".." / "library.db").string(), FailureKind::io, false },
        { "another file, locked by another instance", (folder / "mine.cablibrary").string(), FailureKind::locked, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::libraryfault::offersDefault (Failure { c.kind, "x" }, c.failed, defaultLibrary), c.offered) << c.what;
    std::filesystem::remove_all (folder);
}
