/*
 * Checks how withStock fills a rig form from the stock setup of its chosen cabinet. The fixture
 * loads the lists from a test library and turns codes, names and sizes into positions, which is
 * how the form stores its choices. Each test builds a form, runs it through withStock and compares
 * the result, mostly as a whole form, so a change to an unexpected field fails too.
 */
#include "../persist/QueryLibrary.h"

#include "export/LoadRigLists.h"
#include "export/WithStock.h"
#include "persist/GearEdits.h"

namespace vesk::library::testing
{
namespace
{
// The lists as the migrated library holds them, with positions found by code, name or size.
class WithStock : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the library may
        // still be null here.
        if (library)
            reload();
    }

    // Positions taken before a reload may no longer fit, as the lists are replaced as a whole.
    void reload()
    {
        auto loaded = loadRigLists (lib());
        ASSERT_FALSE (loaded.firstFailure.has_value());
        l = std::move (loaded.lists);
    }

    static int at (const std::vector<LookupEntry>& list, std::string_view code)
    {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].code == code)
                return static_cast<int> (i);
        // A miss gives -100 and not -1, the value of an unfilled field, so a misspelt name cannot
        // pass for an unchosen one.
        return -100;
    }
    static int at (const std::vector<CatalogEntry>& list, std::string_view name)
    {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return static_cast<int> (i);
        return -100;
    }
    int size (double inches) const
    {
        // Exact comparison works because the sizes asked for, such as 10.0 and 12.0, have exact
        // binary values.
        for (std::size_t i = 0; i < l.speakerSizes.size(); ++i)
            if (l.speakerSizes[i].inches == inches)
                return static_cast<int> (i);
        return -100;
    }
    RigForm picked (std::string_view cab, RigForm form = {}) const
    {
        form.cabModel = at (l.cabModels, cab);
        return form;
    }

    RigLists l;
};

TEST_F (WithStock, TheBassCabinetOnAFreshFormFillsItsWholeStockButTheSpeaker)
{
    const auto form = withStock (picked ("Ampeg SVT-810E"), l);
    // speakerModel is left at its default, since this cabinet's stock names no speaker the form
    // could take.
    RigForm expected = picked ("Ampeg SVT-810E");
    expected.instrument = at (l.instruments, "bass");
    expected.enclosure = at (l.enclosures, "cabinet");
    expected.speakerCount = 8;
    expected.speakerSize = size (10.0);
    expected.cabBack = at (l.cabBacks, "closed");
    expected.tweeter = 0;
    EXPECT_EQ (form, expected);
}

TEST_F (WithStock, OnlyUnchosenFieldsAndTheFormsOwnDefaultsTakeTheStock)
{
    struct Case
    {
        const char* what;
        const char* cab;
        RigForm before; // cabModel set by the case
        RigForm after;
    };
    const int guitar = at (l.instruments, "guitar"), bass = at (l.instruments, "bass");
    const int cabinet = at (l.enclosures, "cabinet"), combo = at (l.enclosures, "combo");
    const int closed = at (l.cabBacks, "closed"), open = at (l.cabBacks, "open");
    const int v30 = at (l.speakerModels, "V30"), greenback = at (l.speakerModels, "G12M Greenback");
    const int tube = at (l.ampTypes, "tube");

    auto form = [] (auto&& edit) {
        RigForm f;
        edit (f);
        return f;
    };
    // Each case lists the form before and after. A guitar or cabinet already set counts as a
    // default: the Vox turns cabinet into combo, while a chosen bass or combo stays.
    const Case cases[] = {
        { "a chosen bass stays", "Orange PPC212", form ([&] (RigForm& f) { f.instrument = bass; }),
          form ([&] (RigForm& f) { f.instrument = bass; f.enclosure = cabinet; f.cabBack = closed; f.speakerCount = 2;
                                   f.speakerSize = size (12.0); f.speakerModel = v30; f.tweeter = 0; }) },
        { "guitar and cabinet give way", "Vox AC30C2", form ([&] (RigForm& f) { f.instrument = guitar; f.enclosure = cabinet; }),
          form ([&] (RigForm& f) { f.instrument = guitar; f.enclosure = combo; f.cabBack = open; f.speakerCount = 2;
                                   f.speakerSize = size (12.0); f.speakerModel = greenback; f.tweeter = 0; }) },
        { "a combo, a back, a size, a count, a speaker and a tweeter stand", "Ampeg SVT-410HLF",
          form ([&] (RigForm& f) { f.enclosure = combo; f.cabBack = open; f.speakerSize = size (15.0); f.speakerCount = 1;
                                   f.speakerModel = v30; f.tweeter = 1; f.ampType = tube; f.roomKind = 2; f.ampModel = 0; }),
          form ([&] (RigForm& f) { f.instrument = bass; f.enclosure = combo; f.cabBack = open; f.speakerSize = size (15.0);
                                   f.speakerCount = 1; f.speakerModel = v30; f.tweeter = 1; f.ampType = tube; f.roomKind = 2;
                                   f.ampModel = 0; }) },
        { "no tweeter gives way to a stated one", "Ampeg SVT-410HLF", form ([&] (RigForm& f) { f.tweeter = 0; }),
          form ([&] (RigForm& f) { f.instrument = bass; f.enclosure = cabinet; f.cabBack = closed; f.speakerCount = 4;
                                   // A tweeter of 0 is replaced by the stock's 1, but the next
                                   // case shows that a 1 is not taken back to 0.
                                   f.speakerSize = size (10.0); f.tweeter = 1; }) },
        { "a tweeter stays against a stock without one", "Marshall 1960A", form ([&] (RigForm& f) { f.tweeter = 1; }),
          form ([&] (RigForm& f) { f.instrument = guitar; f.enclosure = cabinet; f.cabBack = closed; f.speakerCount = 4;
                                   f.speakerSize = size (12.0); f.speakerModel = at (l.speakerModels, "G12T-75"); f.tweeter = 1; }) },
    };
    for (const auto& c : cases)
    {
        auto expected = c.after;
        // The cabinet goes into both sides, so the comparison covers the fields that withStock
        // decides.
        expected.cabModel = at (l.cabModels, c.cab);
        EXPECT_EQ (withStock (picked (c.cab, c.before), l), expected) << c.what;
    }
}

TEST_F (WithStock, NothingIsFilledWithoutAStockTheListsCanPlace)
{
    addGear (lib(), Catalog::cabModel, "My Cab");
    removeGear (lib(), Catalog::speakerModel, number ("SELECT id AS v FROM speaker_model WHERE name = 'V30'"));
    // The edits change the library, not the lists already in memory, so they show only after a
    // reload.
    reload();

    // A model of the user's states nothing; a deleted stock speaker fills nothing.
    EXPECT_EQ (withStock (picked ("My Cab"), l), picked ("My Cab"));
    EXPECT_EQ (withStock (picked ("Orange PPC212"), l).speakerModel, -1);

    // No cabinet chosen, a position past the list, or no stock setups read.
    EXPECT_EQ (withStock (RigForm {}, l), RigForm {});
    RigForm past;
    // The size is the first position past the end, the nearest value that must be refused.
    past.cabModel = static_cast<int> (l.cabModels.size());
    EXPECT_EQ (withStock (past, l), past);
    auto noStocks = l;
    noStocks.cabStocks.clear();
    EXPECT_EQ (withStock (picked ("Ampeg SVT-810E"), noStocks), picked ("Ampeg SVT-810E"));

    // A stock value the lists lack is skipped, the rest is filled.
    auto noBass = l;
    // Erasing an entry shifts the later instruments, so only the missing bass and one unrelated
    // field are checked, not a whole form.
    noBass.instruments.erase (noBass.instruments.begin() + at (l.instruments, "bass"));
    const auto f = withStock (picked ("Ampeg SVT-810E"), noBass);
    EXPECT_EQ (f.instrument, -1);
    EXPECT_EQ (f.speakerCount, 8);
}
}
}
