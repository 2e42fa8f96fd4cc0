/*
 * Checks how application data left under a former name is carried to the current one, on real
 * files in a temporary folder. Most tests arrange former and current folders, run the carry once
 * and compare the reported outcome with the names, contents and links on disk. Others drive the
 * parts beneath it: sweeping old staging copies, the depth limit, undoing a failed carry, renaming
 * without overwriting and gathering merge folders. Tables of cases rebuild the folder for each
 * case where leftovers would matter.
 */
#include "kit/appkit/Migration.h"
#include "kit/appkit/NoReplaceRename.h"
#include "model/Carry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace migration = korvell::appkit::migration;
using migration::Status;

namespace
{
void write (const fs::path& file, const std::string& text)
{
    fs::create_directories (file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller goes on.
    std::ofstream (file, std::ios::binary) << text;
}

std::string read (const fs::path& file)
{
    // A missing file reads as an empty string, the same as an empty file.
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

juce::File asFile (const fs::path& path) { return juce::File (juce::String (path.string())); }

// Names of a folder's entries, hidden ones included.
std::set<std::string> entries (const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    // With an error code, a missing folder gives an empty set instead of an exception, so an empty
    // result alone does not prove that the folder exists.
    for (const auto& entry : fs::directory_iterator (folder, error))
        names.insert (entry.path().filename().string());
    return names;
}

// Sets the entry's own modification time (a link's, not its target's) to hours ago.
void ageBy (const fs::path& entry, int hours)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time (nullptr) - hours * 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ (::utimensat (AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// An application-data folder in the test's own temporary space.
class CarryTest : public ::testing::Test
{
protected:
    // Link targets and merge folders go directly under root, outside appData, so they don't appear
    // among its entries.
    fs::path root;
    fs::path appData;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a mutable
        // string and root is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "carry-XXXXXX").string();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        root = pattern;
        appData = root / "appdata";
        fs::create_directories (appData);
    }

    void TearDown() override { fs::remove_all (root); }

    migration::Outcome carryNow() { return vesk::appdata::carryFormerName (asFile (appData)); }

    fs::path current() const { return appData / "Halcyra"; }
};
}

TEST_F (CarryTest, NothingToCarryCreatesNothing)
{
    const auto outcome = carryNow();
    EXPECT_EQ (outcome.status, Status::nothing);
    EXPECT_EQ (outcome.mergeStatus, Status::nothing);
    EXPECT_TRUE (outcome.from.isEmpty());
    EXPECT_TRUE (entries (appData).empty());
}

TEST_F (CarryTest, FirstFormerNameInOrderIsCarriedWhole)
{
    // Lumenfold is written first and also sorts first, so choosing Tindrel shows that the order of
    // the former names decides.
    write (appData / "Lumenfold" / "settings.xml", "lumenfold");
    write (appData / "Tindrel" / "settings.xml", "tindrel");
    write (appData / "Tindrel" / "library.db", "takes");
    write (appData / "Tindrel" / "locks" / ".hidden", "h");
    // This marker must stay behind, although the hidden file nested in locks is copied.
    write (appData / "Tindrel" / ".mf-carried", "");
    fs::create_directories (current()); // empty: replaced by the copy

    const auto outcome = carryNow();
    EXPECT_EQ (outcome.status, Status::carried);
    EXPECT_EQ (outcome.from, "Tindrel");
    EXPECT_EQ (read (current() / "settings.xml"), "tindrel");
    EXPECT_EQ (read (current() / "library.db"), "takes");
    EXPECT_EQ (read (current() / "locks" / ".hidden"), "h");
    EXPECT_FALSE (fs::exists (current() / ".mf-carried"));
    // The full set of names also shows that no staging folder is left.
    EXPECT_EQ (entries (appData), (std::set<std::string> { "Halcyra", "Lumenfold", "Tindrel" }));
    EXPECT_EQ (read (appData / "Tindrel" / "settings.xml"), "tindrel"); // the former is only read

    // The next start finds the settings and carries nothing.
    EXPECT_EQ (carryNow().status, Status::present);
}

TEST_F (CarryTest, CurrentPlaceDecidesWhatIsCarried)
{
    // An empty from means that nothing was carried. currentEntries is compared only when the
    // current place is a folder.
    struct Case
    {
        const char* name;
        std::function<void (const fs::path& appData)> arrange;
        Status status;
        const char* from;
        std::set<std::string> currentEntries;
    };
    const std::vector<Case> cases = {
        { "settings already there",
          [] (const fs::path& a) { write (a / "Halcyra" / "settings.xml", "mine"); write (a / "Tindrel" / "settings.xml", "old"); },
          Status::present, "", { "settings.xml" } },
        { "other files but no settings: only the settings file comes",
          [] (const fs::path& a) { write (a / "Halcyra" / "library.db", "lib"); write (a / "Tindrel" / "settings.xml", "old");
                                   // more.db must not arrive: once the current folder has files of
                                   // its own, a whole copy could mix two sets of data.
                                   write (a / "Tindrel" / "more.db", "x"); },
          Status::carried, "Tindrel", { "library.db", "settings.xml" } },
        { "a former holding only hidden entries is passed over for the next",
          [] (const fs::path& a) { write (a / "Tindrel" / ".cache", "c"); write (a / "Lumenfold" / "settings.xml", "lumen"); },
          Status::carried, "Lumenfold", { "settings.xml" } },
        { "a dangling former link is passed over",
          [] (const fs::path& a) { fs::create_directory_symlink (a / "gone", a / "Tindrel");
                                   write (a / "Lumenfold" / "settings.xml", "lumen"); },
          Status::carried, "Lumenfold", { "settings.xml" } },
        { "a former that links to a folder is copied from its target",
          [] (const fs::path& a) { write (a / "elsewhere" / "settings.xml", "linked"); write (a / "elsewhere" / "a.db", "a");
                                   fs::create_directory_symlink (a / "elsewhere", a / "Tindrel"); },
          Status::carried, "Tindrel", { "a.db", "settings.xml" } },
        { "a current name that is a file cannot take a carry",
          [] (const fs::path& a) { write (a / "Halcyra", "file"); write (a / "Tindrel" / "settings.xml", "old"); },
          Status::present, "", {} },
    };
    for (const auto& c : cases)
    {
        // googletest runs SetUp once for the whole test, so each case discards the previous tree
        // and makes a new root.
        TearDown();
        SetUp();
        c.arrange (appData);
        const auto outcome = carryNow();
        EXPECT_EQ (outcome.status, c.status) << c.name;
        EXPECT_EQ (outcome.from, c.from) << c.name;
        if (fs::is_directory (current()))
        {
            EXPECT_EQ (entries (current()), c.currentEntries) << c.name;
        }
        // rfind from position 0 tests for a prefix: it gives 0 if the name starts with it and npos
        // otherwise.
        for (const auto& name : entries (appData))
            EXPECT_EQ (name.rfind (migration::kStagingPrefix, 0), std::string::npos) << c.name;
    }
    // This looks at the tree of the last case, so the case with a file in the current place must
    // stay last.
    EXPECT_EQ (read (current()), "file");
}

TEST_F (CarryTest, LinksComeBackAsLinksAndALinkedSettingsFileAsItsContent)
{
    write (root / "outside" / "real.xml", "linked settings");
    write (appData / "Tindrel" / "data.db", "d");
    fs::create_symlink (root / "outside" / "real.xml", appData / "Tindrel" / "settings.xml");
    // Link texts are kept word for word. The relative link therefore leads to the copied data.db,
    // and the dangling one stays dangling.
    fs::create_symlink ("data.db", appData / "Tindrel" / "relative-link");
    fs::create_symlink ("/nowhere/at/all", appData / "Tindrel" / "dangling");

    const auto outcome = carryNow();
    ASSERT_EQ (outcome.status, Status::carried);
    EXPECT_FALSE (fs::is_symlink (current() / "settings.xml"));
    EXPECT_EQ (read (current() / "settings.xml"), "linked settings");
    EXPECT_EQ (fs::read_symlink (current() / "relative-link"), "data.db");
    EXPECT_EQ (fs::read_symlink (current() / "dangling"), "/nowhere/at/all");
    EXPECT_EQ (outcome.linksKept, 3); // the settings link is recreated, then replaced by its content
    EXPECT_EQ (outcome.linksLost, 0);
}

TEST_F (CarryTest, StagingCopiesAreSweptOnlyWhenADayOld)
{
    // An entry goes if its name is the prefix plus exactly eight lowercase hex digits, it is over
    // a day old and it is no link. Each kept case breaks one of these conditions.
    struct Case { std::string name; int ageHours; bool link; bool removed; };
    const Case cases[] = {
        { ".mf-carry-0123abcd", 25, false, true },
        { ".mf-carry-89abcdef", 1, false, false },
        { ".mf-carry-0123ABCD", 25, false, false },
        { ".mf-carry-abc", 25, false, false },
        { ".mf-carry-0123abcde", 25, false, false },
        { ".mf-carry-fedcba98", 25, true, false },
    };
    write (root / "target" / "keep.txt", "kept");
    for (const auto& c : cases)
    {
        const auto entry = appData / c.name;
        if (c.link)
            fs::create_directory_symlink (root / "target", entry);
        else
            write (entry / "inner.txt", "x");
        // The age is set last, because creating inner.txt inside the folder would renew its
        // modification time.
        ageBy (entry, c.ageHours);
    }
    // A stale staging file inside the current folder goes as well.
    write (current() / ".mf-carry-00000000", "half a settings file");
    ageBy (current() / ".mf-carry-00000000", 30);

    // No former folder exists, so this also shows that the sweep doesn't depend on there being
    // something to carry.
    carryNow();
    // symlink_status looks at the link itself; plain exists would follow it and report on the
    // target.
    for (const auto& c : cases)
        EXPECT_EQ (! fs::exists (fs::symlink_status (appData / c.name)), c.removed) << c.name;
    EXPECT_FALSE (fs::exists (current() / ".mf-carry-00000000"));
    // Removing through the link would have emptied the folder it points to.
    EXPECT_EQ (read (root / "target" / "keep.txt"), "kept");
}

TEST_F (CarryTest, TreeDeeperThan128FailsAndLeavesTheCurrentPlaceAsItWas)
{
    struct Case { int levels; bool currentExists; Status status; };
    // The cases sit on both sides of the limit: 128 nested folders below the former are copied,
    // 129 are not.
    const Case cases[] = {
        { 128, false, Status::carried },
        { 129, false, Status::failed },
        { 129, true, Status::failed },
    };
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        auto deep = appData / "Tindrel";
        write (deep / "settings.xml", "old");
        for (int i = 0; i < c.levels; ++i)
            deep /= "d";
        // Creating the leaf also makes the whole chain of folders above it.
        write (deep / "leaf.txt", "leaf");
        if (c.currentExists)
            fs::create_directories (current());

        const auto outcome = carryNow();
        EXPECT_EQ (outcome.status, c.status) << c.levels;
        if (c.status != Status::failed)
            continue;
        EXPECT_EQ (outcome.from, "Tindrel");
        // Existence is checked apart from the contents, since a missing folder also lists as
        // empty. An empty current folder must survive the failure, still empty.
        EXPECT_EQ (fs::exists (current()), c.currentExists);
        if (c.currentExists)
        {
            EXPECT_TRUE (entries (current()).empty());
        }
        // Only the starting folders may remain, so a half-made staging copy would show up here.
        const std::set<std::string> left = c.currentExists ? std::set<std::string> { "Halcyra", "Tindrel" }
                                                           : std::set<std::string> { "Tindrel" };
        EXPECT_EQ (entries (appData), left);
    }
}

TEST_F (CarryTest, FailedCarryRemovesTheFoldersItMade)
{
    auto deep = appData / "Tindrel";
    write (deep / "settings.xml", "old");
    // 130 levels exceed the limit of 128, which makes the carry fail partway.
    for (int i = 0; i < 130; ++i)
        deep /= "d";
    write (deep / "leaf.txt", "leaf");
    const auto nested = root / "made" / "for" / "Halcyra";
    const auto places = [&] (const juce::String& name)
    {
        // Only the current name maps to the nested path; a former name still resolves inside
        // appData.
        return migration::Places { name == "Halcyra" ? asFile (nested) : asFile (appData / name.toStdString()),
                                   "settings.xml", {}, std::nullopt };
    };
    const std::string_view formers[] = { "Tindrel" };

    EXPECT_EQ (migration::carry ({ "Maker", "Halcyra", "", formers }, places).status, Status::failed);
    // None of made, for and Halcyra existed before, so the failed carry has to remove the parents
    // as well as the last folder.
    EXPECT_FALSE (fs::exists (root / "made"));
}

TEST (NoReplaceRename, NeverOverwritesWhateverTheFileSystemOffers)
{
    using migration::detail::EntryKind;
    using migration::detail::Renamed;
    // Stands in for a file system that rejects the no-replace rename, which forces the fallback
    // path.
    const auto unsupported = [] (const std::string&, const std::string&) { return EINVAL; };

    // Each kind is tried with a free and a taken target, on the system's own rename and on the
    // fallback.
    struct Case { EntryKind kind; bool targetThere; bool fallback; Renamed result; };
    const Case cases[] = {
        { EntryKind::file, false, false, Renamed::done },     { EntryKind::file, true, false, Renamed::occupied },
        { EntryKind::folder, false, false, Renamed::done },   { EntryKind::folder, true, false, Renamed::occupied },
        { EntryKind::file, false, true, Renamed::done },      { EntryKind::file, true, true, Renamed::occupied },
        { EntryKind::folder, false, true, Renamed::done },    { EntryKind::folder, true, true, Renamed::occupied },
    };
    std::string pattern = (fs::temp_directory_path() / "rename-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    const fs::path root = pattern;
    int n = 0;
    for (const auto& c : cases)
    {
        const auto from = root / ("from" + std::to_string (n));
        // The number goes up after both names are built, so a failure message shows one more than
        // the names do: from0 and to0 are reported as 1.
        const auto to = root / ("to" + std::to_string (n++));
        const auto payload = c.kind == EntryKind::file ? from : from / "inside";
        write (payload, "new");
        if (c.targetThere)
            write (c.kind == EntryKind::file ? to : to / "inside", "old"); // an empty folder would be replaced by rename(2)
        const auto result = c.fallback ? migration::detail::renameNoReplace (from, to, c.kind, unsupported)
                                       : migration::detail::renameNoReplace (from, to, c.kind);
        EXPECT_EQ (result, c.result) << n;
        const auto landed = c.kind == EntryKind::file ? to : to / "inside";
        // A taken target must keep its old text and the source must stay. Otherwise the text has
        // moved and the source is gone.
        EXPECT_EQ (read (landed), c.targetThere ? "old" : "new") << n;
        EXPECT_EQ (fs::exists (from), c.targetThere) << n;
    }
    fs::remove_all (root);
}

TEST_F (CarryTest, FormerMergeFoldersAreGatheredOnce)
{
    write (root / "m-one" / "a.txt", "one");
    write (root / "m-two" / "b.txt", "two");
    const auto places = [&] (const juce::String& name)
    {
        // No former settings folder is created, so only the merge part has anything to carry.
        migration::Places p;
        p.folder = asFile (appData / name.toStdString());
        p.settingsName = "settings.xml";
        if (name == "One")
            p.mergeFolder = asFile (root / "m-one");
        else if (name == "Two")
            p.mergeFolder = asFile (root / "m-two");
        else
            p.mergeFolder = asFile (root / "m-now");
        return p;
    };
    const std::string_view formers[] = { "One", "Two" };
    const korvell::appkit::Card card { "Maker", "Now", "", formers };

    const auto outcome = migration::carry (card, places);
    EXPECT_EQ (outcome.mergeStatus, Status::carried);
    // The first former's files land at the top of the new folder, the second's in a subfolder with
    // its name, so equal file names cannot collide.
    EXPECT_EQ (read (root / "m-now" / "a.txt"), "one");
    EXPECT_EQ (read (root / "m-now" / "Two" / "b.txt"), "two");
    EXPECT_TRUE (fs::exists (root / "m-now" / migration::kCarriedMarker));
    ASSERT_EQ (outcome.merged.size(), 2u);
    // Each pair holds the former name and the subfolder it went to, empty for the top level.
    EXPECT_EQ (outcome.merged[0], std::make_pair (juce::String ("One"), juce::String()));
    EXPECT_EQ (outcome.merged[1], std::make_pair (juce::String ("Two"), juce::String ("Two")));

    // Carried once: a merge folder that holds the marker or anything else is left alone.
    EXPECT_EQ (migration::carry (card, places).mergeStatus, Status::present);
    // With the marker gone, the files already gathered are enough to stop a second carry.
    fs::remove (root / "m-now" / migration::kCarriedMarker);
    EXPECT_EQ (migration::carry (card, places).mergeStatus, Status::present);
}
