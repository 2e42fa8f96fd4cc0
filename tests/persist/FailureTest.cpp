/*
 * Pins the wording that failures turn into and the rules for picking it. A FailureKind maps to a
 * fixed reason, failureSentence joins that reason to the action that failed, and constraintReason
 * and sqliteMessage draw readable text out of SQLite's codes and messages. The last test covers
 * Refusal, the exception that detail::refuse throws to carry a kind and a message to its handler.
 */
#include "persist/Failure.h"

#include <gtest/gtest.h>

namespace vesk::library
{
namespace
{
TEST (FailureReason, EveryKindReadsItsSentence)
{
    struct Case { int kind; const char* sentence; };
    // The kinds are given as numbers, so renumbering FailureKind breaks this table. A value
    // outside the known ones, such as -1, still gets a sentence.
    const Case cases[] = {
        { 0, "another window or program is writing the library - try again" },
        { 1, "it is no longer in the library" },
        { 2, "the library cannot keep it as given" },
        { 3, "one of the library's rules does not allow it" },
        { 4, "the name is taken" },
        { 5, "a take or a rig still uses it" },
        { 6, "what the library holds is damaged" },
        { 7, "the library file could not be read or written (the disk is full, or the app may not write there)" },
        { 8, "the file does not match this version of the app" },
        { 9, "it is open in another Halcyra window, or in another program" },
        { 10, "the app may not read it there (the permissions of the file or its folder)" },
        { 11, "an error in the program" },
        { 12, "an error in the program" },
        { 13, "the library is being exported - try again when it is done" },
        { 14, "an error in the program" },
        { -1, "an error in the program" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (failureReason (static_cast<FailureKind> (c.kind)).toStdString(), c.sentence) << c.kind;
}

TEST (FailureSentence, IsTheActionAndTheKindsSentence)
{
    Failure f;
    f.kind = FailureKind::nameTaken;
    // The failure's own message must not reach the user: the sentence is built from the action,
    // the kind's reason and a full stop.
    f.message = "not shown";
    EXPECT_EQ (failureSentence ("The mix was not saved", f).toStdString(), "The mix was not saved: the name is taken.");
}

TEST (ConstraintReason, ExtendedCodesHaveTheirOwnReasons)
{
    constexpr const char* fk = "it names something that is not in the library, or that is still in use";
    constexpr const char* rule = "one of the library's rules does not allow it";
    struct Case { int code; const char* text; std::string reason; };
    // Codes are matched whole: 274 and 276, on either side of 275, get the general rule. With 1811
    // the text decides. Small letters and underscores up to the first colon and blank are cut off,
    // and the rest is the reason, so "take_channel: note: the first colon counts" keeps its second
    // colon. A prefix that is empty or holds a capital, a digit or a blank gives the fk reason
    // instead.
    const Case cases[] = {
        { 275, "", "a value is outside what the library accepts" },
        { 531, "", rule },
        { 787, "", fk },
        { 1043, "", rule },
        { 1299, "", "a value the library needs is missing" },
        { 1555, "", "the library already holds it" },
        { 2067, "", "the library already holds it" },
        { 19, "", rule },
        { 2323, "", rule },
        { 2579, "", rule },
        { 2835, "", rule },
        { 3091, "", rule },
        { 274, "", rule },
        { 276, "", rule },
        { 1811, "take_channel: a take holds eight channels at most", "a take holds eight channels at most" },
        { 1811, "take_channel: note: the first colon counts", "note: the first colon counts" },
        { 1811, "Take: capital letter", fk },
        { 1811, "take2: a digit", fk },
        { 1811, "take channel: a blank", fk },
        { 1811, ": nothing before it", fk },
        { 1811, "no colon and blank here", fk },
        { 1811, "take:no blank", fk },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::constraintReason (c.code, c.text), c.reason) << c.code << " " << c.text;
}

TEST (SqliteMessage, IsWhatFollowsTheLastParenthesis)
{
    // The statement itself contains "): ", so only the text after the last one counts. Cutting at
    // the first would give "x): disk I/O error".
    EXPECT_EQ (detail::sqliteMessage ("statement failed (SELECT f(x)): x): disk I/O error"), "disk I/O error");
    EXPECT_EQ (detail::sqliteMessage ("no parenthesis here"), "no parenthesis here");
    EXPECT_EQ (detail::sqliteMessage ("ends with ): "), "");
}

TEST (Refusal, IsNotAStandardException)
{
    try
    {
        detail::refuse (FailureKind::gone, "the take is not in the library");
    }
    catch (const std::exception&)
    {
        FAIL() << "a refusal must pass handlers for standard exceptions";
    }
    catch (const detail::Refusal& r)
    {
        EXPECT_EQ (r.kind, FailureKind::gone);
        EXPECT_EQ (r.message, "the take is not in the library");
        EXPECT_TRUE (r.detail.empty());
        EXPECT_EQ (r.sqliteCode, 0);
        EXPECT_EQ (r.subCode, Mismatch::none);
        EXPECT_EQ (r.migrationStep, 0);
        EXPECT_EQ (r.placeCode, PlaceProblem::none);
    }
}
}
}
