/*
 * Checks the order and contents of the code lists, speaker sizes and cabinet stock setups that a
 * freshly migrated library returns. Expected values are the rows the migrations leave there, so
 * changing those rows means changing these tests. Raw SQL sets up what a new library lacks: ties
 * in sort and a number too large to read.
 */
#include "QueryLibrary.h"

#include "persist/GearEdits.h"
#include "persist/RigListReads.h"

namespace vesk::library::testing
{
namespace
{
class RigListReads : public QueryLibrary
{
};

// Keeps the order of the entries, so comparing the result checks the sorting too.
std::vector<std::string> codes (const std::vector<LookupEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back (e.code);
    return out;
}

TEST_F (RigListReads, LookupsAndSizesComeBySortThenId)
{
    EXPECT_EQ (codes (readCodeList (lib(), Lookup::instrument)), (std::vector<std::string> { "guitar", "bass" }));
    EXPECT_EQ (codes (readCodeList (lib(), Lookup::cab_back)), (std::vector<std::string> { "closed", "open" }));
    EXPECT_EQ (codes (readCodeList (lib(), Lookup::amp_type)), (std::vector<std::string> { "tube", "solid_state", "hybrid" }));

    const auto sizes = readSpeakerSizes (lib());
    ASSERT_EQ (sizes.size(), 6u);
    EXPECT_EQ (sizes[0], (SpeakerSize { 6.5, "6.5\"", 1 }));
    EXPECT_EQ (sizes[3], (SpeakerSize { 12.0, "12\"", 4 }));

    // Ties in sort go by id.
    exec ("UPDATE enclosure SET sort = 7");
    EXPECT_EQ (codes (readCodeList (lib(), Lookup::enclosure)), (std::vector<std::string> { "cabinet", "combo" }));
    // With combo at 1 and cabinet still at 7, the order turns round: sort outranks id.
    exec ("UPDATE enclosure SET sort = 1 WHERE code = 'combo'");
    EXPECT_EQ (codes (readCodeList (lib(), Lookup::enclosure)), (std::vector<std::string> { "combo", "cabinet" }));
}

TEST_F (RigListReads, EveryCabinetModelHasAStockSetupAlsoOneThatStatesNothing)
{
    const auto added = addGear (lib(), Catalog::cabModel, "My Cab");
    const auto stocks = readCabStock (lib());
    // The model just added counts along with the 20 already there.
    ASSERT_EQ (stocks.size(), 21u);
    // Strictly rising ids show both the order and that no model is listed twice.
    for (std::size_t i = 1; i < stocks.size(); ++i)
        EXPECT_LT (stocks[i - 1].id, stocks[i].id);

    const auto bass = number ("SELECT id AS v FROM cab_model WHERE name = 'Ampeg SVT-810E'");
    const auto v30 = number ("SELECT id AS v FROM speaker_model WHERE name = 'V30'");
    const auto orange = number ("SELECT id AS v FROM cab_model WHERE name = 'Orange PPC212'");
    for (const auto& s : stocks)
    {
        if (s.id == bass)
        {
            EXPECT_EQ (s, (CabStock { bass, "bass", "cabinet", 8, 10.0, std::nullopt, "closed", false }));
        }
        else if (s.id == orange)
        {
            EXPECT_EQ (s, (CabStock { orange, "guitar", "cabinet", 2, 12.0, v30, "closed", false }));
        }
        else if (s.id == added)
        {
            // Just the id is set: a model that states nothing is still listed, with its other
            // fields at their defaults.
            EXPECT_EQ (s, CabStock { added });
        }
    }
}

TEST_F (RigListReads, AStoredNumberOutOfRangeFailsTheWholeRead)
{
    // This is 2 to the power 32, so cutting it to 32 bits would give 0 and hide the damage.
    exec ("UPDATE room_kind SET sort = 4294967296 WHERE code = 'studio'");
    // guard turns the error into a Failure and puts its own text and a colon before the reason.
    const auto f = failed (lib().guard ("The list could not be read", [&] { return readCodeList (lib(), Lookup::room_kind); }));
    EXPECT_EQ (f.kind, FailureKind::damaged);
    EXPECT_EQ (f.message, "The list could not be read: a stored value is out of range (sort)");
}
}
}
