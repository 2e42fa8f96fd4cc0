/*
 * Checks how a session's scans are written, read back and removed in the library database. The
 * helpers run the queries through guard, so a refusal comes back as a Result whose failure kind
 * and message the tests can compare. One test follows rows through overwriting and stopping, the
 * other collects the refusals and shows that they leave no row behind.
 */
#include "QueryLibrary.h"

#include "persist/ScanQueries.h"

#include <limits>

namespace vesk::library::testing
{
namespace
{
class ScanQueries : public QueryLibrary
{
protected:
    Result<void> write (Id<SessionTag> session, const Scan& scan)
    {
        return lib().guard ("write", [&] { writeScan (lib(), session, scan); });
    }
    Result<void> stop (Id<SessionTag> session, const std::string& code)
    {
        return lib().guard ("stop", [&] { deleteScan (lib(), session, code); });
    }
    // A failed read is recorded as a test failure and yields an empty list, so the test runs on
    // without taking the value of a failed Result.
    std::vector<Scan> read (Id<SessionTag> session)
    {
        auto scans = lib().guard ("read", [&] { return readScans (lib(), session); });
        EXPECT_TRUE (scans.ok());
        return scans.ok() ? scans.value() : std::vector<Scan> {};
    }
};

TEST_F (ScanQueries, AScanIsWrittenOverAndStoppedOnItsOwnPlaceAndSession)
{
    const auto session = addSession ("Cab"), other = addSession ("Other");
    // The fields are place code, step in mm, optional end and the two stops.
    ASSERT_TRUE (write (session, { "grille_c", 2.35, std::nullopt, 20, 20 }).ok());
    ASSERT_TRUE (write (session, { "grille_a", 5, 141.0, 0, 10 }).ok());
    ASSERT_TRUE (write (other, { "grille_a", 7, std::nullopt, 3, 3 }).ok());
    EXPECT_EQ (text ("SELECT typeof(end_mm) AS v FROM session_scan WHERE slot_id = (SELECT id FROM mic_slot WHERE code = 'grille_c')"), "null");

    // In the lookup's order, whatever order they were written in.
    EXPECT_EQ (read (session), (std::vector<Scan> { { "grille_a", 5, 141.0, 0, 10 }, { "grille_c", 2.35, std::nullopt, 20, 20 } }));

    // A second write moves the stops of the same row.
    ASSERT_TRUE (write (session, { "grille_a", 5, std::nullopt, 0, 15 }).ok());
    // Two places in one session and one in the other make 3 rows; inserting instead of overwriting
    // would give 4.
    EXPECT_EQ (number ("SELECT count(*) AS v FROM session_scan"), 3);
    EXPECT_EQ (read (session).front(), (Scan { "grille_a", 5, std::nullopt, 0, 15 }));

    ASSERT_TRUE (stop (session, "grille_a").ok());
    ASSERT_TRUE (stop (session, "grille_b").ok()) << "stopping a scan that is not there is no failure";
    EXPECT_EQ (read (session), (std::vector<Scan> { { "grille_c", 2.35, std::nullopt, 20, 20 } }));
    EXPECT_EQ (read (other).size(), 1u);
}

TEST_F (ScanQueries, RefusesWhatTheSchemaAndTheNumbersDoNotAllow)
{
    const auto session = addSession();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        Scan scan;
        FailureKind kind;
        std::string sentence; // with the action first; empty: only the kind is checked
    };
    // An unknown place code or a non-finite number is invalid, while a known place or a finite
    // number outside what is allowed breaks a rule. SQLite stores a bound NaN as NULL, so that
    // case needs its own sentence from the query code.
    const Case cases[] = {
        { "a room place", { "room", 5, std::nullopt, 0, 0 }, FailureKind::rule, "" },
        { "no such place", { "grille_z", 5, std::nullopt, 0, 0 }, FailureKind::invalid, "" },
        { "a step below 1 mm", { "grille_a", 0.5, std::nullopt, 0, 0 }, FailureKind::rule, "" },
        { "a stop beyond 10 m", { "grille_a", 5, std::nullopt, 0, 10000.5 }, FailureKind::rule, "" },
        { "a step that is not a number", { "grille_a", nan, std::nullopt, 0, 0 }, FailureKind::invalid, "write: the scan's step is not a finite number" },
        { "an infinite end", { "grille_a", 5, std::numeric_limits<double>::infinity(), 0, 0 }, FailureKind::invalid,
          "write: the scan's end is not a finite number" },
    };
    for (const auto& c : cases)
    {
        const auto failure = failed (write (session, c.scan));
        EXPECT_EQ (failure.kind, c.kind) << c.what << ": " << failure.message;
        if (! c.sentence.empty())
        {
            EXPECT_EQ (failure.message, c.sentence) << c.what;
        }
    }
    EXPECT_EQ (number ("SELECT count(*) AS v FROM session_scan"), 0);

    const Id<SessionTag> gone { session.value + 100 };
    // Stopping fails here although a missing scan in an existing session is no failure: the
    // session itself must exist.
    for (const auto& result : { write (gone, { "grille_a", 5, std::nullopt, 0, 0 }), stop (gone, "grille_a") })
        EXPECT_EQ (failed (result).kind, FailureKind::gone);
    // Calls readScans directly because the read helper expects success.
    EXPECT_EQ (failed (lib().guard ("read", [&] { return readScans (lib(), gone); })).kind, FailureKind::gone);
}
}
}
