/*
 * Runs a table of writes through the same steps: note what the library holds, try a name one
 * character too long, expect a refusal and the same state, then write a name of exactly the limit
 * and expect it to go in. Each entry pairs a write with a read of what that write would change.
 * All entries run in order on one library, so each compares only with its own state just before.
 */
#include "QueryLibrary.h"

#include "persist/ChannelQueries.h"
#include "persist/DiSamples.h"
#include "persist/GearEdits.h"
#include "persist/SessionOps.h"
#include "persist/SessionReads.h"

#include <functional>
#include <optional>
#include <string>

// Every name the user gives is held to the library's own rule: 200 characters, whatever their
// script, fit; one more is refused by that rule in its own sentence and nothing changes.
namespace vesk::library::testing
{
namespace
{
// The failure of an operation, or nothing when it went in.
template <typename R>
std::optional<Failure> outcome (const R& result)
{
    // Drops the value a result carries, so operations with different result types fit the single
    // function type used in the table.
    if (result.ok())
        return std::nullopt;
    return result.failure();
}

TEST_F (QueryLibrary, ANameOverTheLimitIsRefusedByTheLibrarysRuleAndChangesNothing)
{
    const auto session = addSession ("Room test");
    // The rename entry needs a gear model that already exists; its id is unwrapped at once, since
    // that entry means nothing without it.
    const auto speaker = lib().guard ("t", [&] { return addGear (lib(), Catalog::speakerModel, "Own speaker"); }).value();
    const auto count = [this] (const std::string& table) { return std::to_string (number ("SELECT count(*) AS v FROM " + table)); };
    // Taking a function that returns nothing gives each guarded write the same result type,
    // whatever the library call inside it returns.
    const auto guarded = [this] (const char* action, std::function<void()> write) { return outcome (lib().guard (action, write)); };

    const struct Case
    {
        const char* what;
        // Must equal the action the write itself reports, since the expected sentence is built
        // from it. insertDiSample returns its own Result and so is not wrapped in guarded; its
        // entry states the action that call uses.
        const char* action;
        std::function<std::optional<Failure> (const std::string&)> write;
        std::function<std::string()> held; // what the library holds afterwards
    } cases[] {
        { "a new session's name", "The session was not created",
          [&] (const std::string& n) { return guarded ("The session was not created", [&] { insertSession (lib(), n, "Ann", "cm"); }); },
          [&] { return count ("session"); } },
        { "a new session's author", "The session was not created",
          [&] (const std::string& n) { return guarded ("The session was not created", [&] { insertSession (lib(), "Named", n, "cm"); }); },
          [&] { return count ("session"); } },
        { "a session renamed", "The session was not renamed",
          [&] (const std::string& n) { return guarded ("The session was not renamed", [&] { renameSession (lib(), session, n); }); },
          [&] { return readSession (lib(), session).name; } },
        { "a session's author", "The author was not saved",
          [&] (const std::string& n) { return guarded ("The author was not saved", [&] { setSessionAuthor (lib(), session, n); }); },
          [&] { return readSession (lib(), session).author; } },
        { "a gear model added", "The amp was not added",
          [&] (const std::string& n) { return guarded ("The amp was not added", [&] { addGear (lib(), Catalog::ampModel, n); }); },
          [&] { return count ("amp_model"); } },
        { "a gear model renamed", "The name was not changed",
          [&] (const std::string& n)
          { return guarded ("The name was not changed", [&] { renameGear (lib(), Catalog::speakerModel, speaker, n); }); },
          [&] { return text ("SELECT name AS v FROM speaker_model WHERE id = " + std::to_string (speaker)); } },
        { "a microphone model added", "The microphone was not added",
          [&] (const std::string& n) { return guarded ("The microphone was not added", [&] { addMicModel (lib(), n); }); },
          [&] { return count ("mic_model"); } },
        { "a DI sample", "The DI sample was not added",
          [&] (const std::string& n) { return outcome (insertDiSample (lib(), n, 1, { 0.5f }, 48000, std::nullopt)); },
          [&] { return count ("di_sample"); } },
    };
    // 200 characters of four bytes make 800 bytes, or 400 UTF-16 units. A limit counted in either
    // of those would refuse this name.
    std::string longest;
    for (int i = 0; i < 200; ++i)
        longest += "\xf0\x9f\x98\x80";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Read afresh for each entry, because the fitting names of earlier entries stay in the
        // library: the first entry starts from one session, the second from two.
        const auto before = c.held();
        const auto over = c.write (std::string (201, 'x'));
        // Has to stop the test here, as the next lines read through the optional.
        ASSERT_TRUE (over.has_value());
        EXPECT_EQ (over->kind, FailureKind::rule);
        EXPECT_EQ (over->message, std::string (c.action) + ": a value is outside what the library accepts");
        EXPECT_EQ (c.held(), before) << "nothing changed";
        // Four bytes a character still fit at 200 characters.
        const auto fits = c.write (longest);
        // The message is read only when the expectation fails, which is when the optional holds a
        // failure.
        EXPECT_FALSE (fits.has_value()) << fits->message;
    }
}
}
}
