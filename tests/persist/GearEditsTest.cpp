/*
 * Runs the adding, renaming and removing of catalogue entries and checks the rows left behind
 * together with the words of each refusal. The edits run inside lib().guard, which puts the action
 * sentence in front of the reason, so expected messages are built as action, colon, reason. Adding
 * and renaming are tried once per entry of a small table of catalogues; removal first needs a
 * session whose rig names one row of each. Results are read back by SQL rather than through the
 * edit functions.
 */
#include "QueryLibrary.h"

#include "persist/GearEdits.h"

namespace vesk::library::testing
{
namespace
{
class GearEdits : public QueryLibrary
{
protected:
    // The name goes into the SQL text as it is, so it must hold no single quote.
    std::int64_t idOf (std::string_view table, std::string_view name)
    {
        return number ("SELECT id AS v FROM " + std::string (table) + " WHERE name = '" + std::string (name) + "'");
    }
};

// What differs between the catalogues: the value the edits take, the table read back, the noun
// used in the refusals and the action sentence for adding.
struct Table
{
    Catalog catalog;
    const char* table;
    const char* subject;
    const char* addAction;
};

const Table kTables[] = {
    { Catalog::speakerModel, "speaker_model", "the speaker", "The speaker was not added" },
    { Catalog::cabModel, "cab_model", "the cabinet", "The cabinet was not added" },
    { Catalog::ampModel, "amp_model", "the amp", "The amp was not added" },
};

TEST_F (GearEdits, AddAndRenameTrimTheNameAndRefuseANameTakenInAnyCase)
{
    for (const auto& t : kTables)
    {
        SCOPED_TRACE (t.table);
        const auto added = lib().guard (t.addAction, [&] { return addGear (lib(), t.catalog, " \tMy Box\t "); });
        ASSERT_TRUE (added.ok());
        // Joining name and flag checks both in one read: the tabs and spaces at the ends are gone,
        // the inner space stays, and an added row is no factory row.
        EXPECT_EQ (text ("SELECT name || '/' || factory AS v FROM " + std::string (t.table) + " WHERE id = "
                         + std::to_string (added.value())),
                   "My Box/0");

        const auto taken = failed (lib().guard (t.addAction, [&] { return addGear (lib(), t.catalog, "MY BOX"); }));
        EXPECT_EQ (taken.kind, FailureKind::nameTaken);
        EXPECT_EQ (taken.message, std::string (t.addAction) + ": the name is taken");
        EXPECT_NE (taken.sqliteCode, 0);
        // The sentence is built from the failure's kind with an action of the caller's choice, so
        // it does not repeat the action already inside the message.
        EXPECT_EQ (failureSentence ("The model was not added", taken), "The model was not added: the name is taken.");

        // A second row, so that renaming the first to "other" below has a name to collide with.
        const auto other = lib().guard (t.addAction, [&] { return addGear (lib(), t.catalog, "Other"); });
        ASSERT_TRUE (other.ok());
        const auto id = added.value();

        struct Case
        {
            std::int64_t id;
            const char* name;
            bool ok;
            FailureKind kind;
            std::string words;
            const char* stored; // the name of `id` afterwards
        };
        // The cases run in order on one row: the second leaves "my BOX", and the refused ones
        // after it must not change that. The accepted cases leave kind and words empty because
        // they are not compared.
        const Case cases[] = {
            { id, "My Box", true, {}, {}, "My Box" },      // the same name
            { id, " my BOX ", true, {}, {}, "my BOX" },    // another case of it
            { id, "other", false, FailureKind::nameTaken, "the name is taken", "my BOX" },
            { id, " \t", false, FailureKind::invalid, "the name is empty", "my BOX" },
            { id + 1000, "Gone", false, FailureKind::gone, std::string (t.subject) + " is not in the list", "my BOX" },
        };
        for (const auto& c : cases)
        {
            const auto renamed = lib().guard ("The name was not changed", [&] { renameGear (lib(), t.catalog, c.id, c.name); });
            EXPECT_EQ (renamed.ok(), c.ok) << c.name;
            if (! renamed.ok())
            {
                EXPECT_EQ (renamed.failure().kind, c.kind) << c.name;
                EXPECT_EQ (renamed.failure().message, "The name was not changed: " + c.words);
            }
            // Reads the row of `id`, not of `c.id`, so the case with an unknown id also shows that
            // the real row kept its name.
            EXPECT_EQ (text ("SELECT name AS v FROM " + std::string (t.table) + " WHERE id = " + std::to_string (id)), c.stored);
        }
    }
}

TEST_F (GearEdits, ARowARigNamesIsKeptAndAnyOtherRowGoesFactoryRowsToo)
{
    const auto session = addSession();
    auto rig = completeRig();
    rig.cabModel = idOf ("cab_model", "Marshall 1960A");
    rig.speakerModel = idOf ("speaker_model", "V30");
    // The factory amp is unused and the used amp is not factory, so a refusal can come from use
    // alone and not from the flag.
    exec ("INSERT INTO amp_model (name, factory) VALUES ('Factory Head', 1), ('Used Head', 0)");
    rig.ampModel = idOf ("amp_model", "Used Head");
    pointSessionAt (session, addRig (session, rig));

    const struct
    {
        Catalog catalog;
        std::int64_t id;
        const char* words;
    } inUse[] = {
        { Catalog::cabModel, *rig.cabModel, "the cabinet is used by a take or a rig" },
        { Catalog::speakerModel, *rig.speakerModel, "the speaker is used by a take or a rig" },
        { Catalog::ampModel, *rig.ampModel, "the amp is used by a take or a rig" },
    };
    for (const auto& c : inUse)
    {
        const auto f = failed (lib().guard ("The entry was not removed", [&] { removeGear (lib(), c.catalog, c.id); }));
        EXPECT_EQ (f.kind, FailureKind::inUse) << c.words;
        EXPECT_EQ (f.message, std::string ("The entry was not removed: ") + c.words);
        // The sentence made from the kind is the same for the three catalogues, while the message
        // above names the entry's sort.
        EXPECT_EQ (failureSentence ("The entry was not removed", f),
                   "The entry was not removed: a take or a rig still uses it.");
    }
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM cab_model WHERE id = " + std::to_string (*rig.cabModel)), 1);

    const auto factoryAmp = idOf ("amp_model", "Factory Head");
    ASSERT_TRUE (lib().guard ("The entry was not removed", [&] { removeGear (lib(), Catalog::ampModel, factoryAmp); }).ok());
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM amp_model WHERE name = 'Factory Head'"), 0);

    // The same id once more: the row went in the step before, so this removal finds nothing and
    // must say so.
    const auto gone = failed (lib().guard ("The entry was not removed", [&] { removeGear (lib(), Catalog::ampModel, factoryAmp); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The entry was not removed: the amp is not in the list");
}

TEST_F (GearEdits, DeletingAStockSpeakerClearsItFromTheCabinetsThatNamedIt)
{
    const auto greenback = idOf ("speaker_model", "G12M Greenback");
    // Makes sure the cabinet names this speaker beforehand; otherwise the NULL below would prove
    // nothing.
    ASSERT_EQ (number ("SELECT speaker_model_id AS v FROM cab_model WHERE name = 'Vox AC30C2'"), greenback);
    ASSERT_TRUE (lib().guard ("The entry was not removed", [&] { removeGear (lib(), Catalog::speakerModel, greenback); }).ok());
    // quote() turns an SQL NULL into the text NULL, which can be compared as a string.
    EXPECT_EQ (text ("SELECT quote(speaker_model_id) AS v FROM cab_model WHERE name = 'Vox AC30C2'"), "NULL");
    // Just the link is cleared: the cabinet still knows how many speakers it has.
    EXPECT_EQ (number ("SELECT speaker_count AS v FROM cab_model WHERE name = 'Vox AC30C2'"), 2);
}
}
}
