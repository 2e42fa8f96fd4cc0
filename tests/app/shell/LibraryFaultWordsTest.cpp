/*
 * Checks the text shown when a library cannot be opened, and whether the default library is
 * offered instead. Both tests build Failure values by hand and walk a table of cases, so no window
 * or real library is needed. EXPECT_EQ lets the remaining rows run after one fails.
 */
#include "app/shell/LibraryFault.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using vesk::library::Failure;
using vesk::library::FailureKind;

TEST (LibraryFaultWords, TheBoxGivesTheReasonWithItsAdviceNotTheFailuresRawText)
{
    using vesk::library::Mismatch;
    using vesk::library::PlaceProblem;
    // The message is filler: the exact comparison below fails if any of it reaches the box.
    const auto failure = [] (FailureKind kind, Mismatch sub = Mismatch::none, PlaceProblem place = PlaceProblem::none)
    {
        Failure f { kind, "The library was not opened: raw words: more raw words" };
        f.subCode = sub;
        f.placeCode = place;
        return f;
    };
    struct Case
    {
        Failure fault;
        const char* why;
    };
    const Case cases[] = {
        { failure (FailureKind::gone), "the file is not there (its drive may be unplugged, or it was moved or renamed)" },
        { failure (FailureKind::busy, Mismatch::none, PlaceProblem::journalBeside),
          "a journal lies beside it (a write there is under way, or was cut short): open it once in Halcyra on the computer "
          "that was writing it, and do not delete the journal" },
        { failure (FailureKind::mismatch, Mismatch::newerApp), "a newer version of the app made it" },
        { failure (FailureKind::damaged), "what the library holds is damaged" },
        { failure (FailureKind::locked), "it is open in another Halcyra window, or in another program" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::libraryfault::text (c.fault, "/home/me/a.db"),
                   "The library could not be opened: " + juce::String (c.why) + ".\n\n/home/me/a.db");
}

TEST (LibraryFaultWords, TheDefaultLibraryIsOfferedUnlessItFailedOrTheLibraryIsLocked)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("halcyra-fault-" + std::to_string (::getpid()));
    std::filesystem::remove_all (folder);
    // "sub" has to exist, or the path "sub/../library.db" would not resolve to the default file on
    // POSIX.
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
    // Rows one and four share a path and differ only in kind, so the last false comes from locked
    // alone. Row three names the default file in other characters, so comparing the strings alone
    // would wrongly give true.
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
