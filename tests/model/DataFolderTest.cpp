/*
 * Checks the path from the text of HALCYRA_DATA_DIR to a usable folder: classification, refusal
 * wording, resolving through links with a cache, and the choice of data folder, library path and
 * instance policy. Tests that touch the disk work inside a TempFolder. The environment is shared
 * by the whole process, so the test that sets the variable unsets it at its end. A last test
 * covers the window title.
 */
#include "model/DataFolder.h"
#include "model/ProductCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Kind = vesk::appdata::EnvFolder::Kind;

namespace
{
struct TempFolder
{
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-model-XXXXXX").string();
        path = fs::path (mkdtemp (pattern.data()));
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all (path, ignored);
    }
    fs::path path;
};
}

TEST (DataFolder, ClassifiesTheVariable)
{
    struct Case
    {
        std::string text;
        Kind kind;
    };
    // The tilde is not expanded, so "~/halcyra" has no leading slash and counts as relative.
    // Non-ASCII text is accepted as long as its bytes form valid UTF-8.
    const Case cases[] = {
        { "", Kind::unset },
        { "/srv/halcyra", Kind::absolute },
        { "rel/x", Kind::relative },
        { "~/halcyra", Kind::relative },
        { "/data/caf\xC3\xA9", Kind::absolute },
        { "/x/\xF4\x8F\xBF\xBF", Kind::absolute },   // U+10FFFF, the largest code point
        { "/x/\x80", Kind::notUtf8 },                 // lone continuation byte
        { "/x/\xC0\xAF", Kind::notUtf8 },             // overlong "/"
        { "/x/\xED\xA0\x80", Kind::notUtf8 },         // encoded surrogate
        { "/x/\xE2\x82", Kind::notUtf8 },             // cut off at the end
        { "/x/\xF8\x88\x80\x80\x80", Kind::notUtf8 }, // five-byte lead
        { "/x/\xF4\x90\x80\x80", Kind::notUtf8 },     // above U+10FFFF
    };
    for (const auto& c : cases)
    {
        const auto env = vesk::appdata::classify (c.text.c_str());
        EXPECT_EQ (env.kind, c.kind) << c.text;
        // Absolute and relative folders carry the text unchanged; the other kinds carry no folder.
        if (c.kind == Kind::absolute || c.kind == Kind::relative)
            EXPECT_EQ (env.folder.string(), c.text);
        else
            EXPECT_TRUE (env.folder.empty());
    }
    // A null pointer is what getenv gives for an absent variable, and it classifies like the empty
    // text.
    EXPECT_EQ (vesk::appdata::classify (nullptr).kind, Kind::unset);
}

TEST (DataFolder, RefusalMessagesNameTheReasonAndTheVariable)
{
    using vesk::appdata::Start;
    EXPECT_EQ (vesk::appdata::refusalMessage (Start::relativePath, "rel/x").toStdString(),
               "The data folder could not be used: HALCYRA_DATA_DIR gives a relative path; it needs the folder's full path.\n\nrel/x");
    EXPECT_EQ (vesk::appdata::refusalMessage (Start::notUtf8, nullptr).toStdString(),
               "The data folder could not be used: HALCYRA_DATA_DIR is not UTF-8 text.\n\n");
    EXPECT_EQ (vesk::appdata::refusalMessage (Start::cannotMake, "/etc/passwd").toStdString(),
               "The data folder could not be used: the folder cannot be made there.\n\n/etc/passwd");
}

TEST (DataFolder, ResolvesThroughLinksAndCachesTheCanonicalForm)
{
    TempFolder temp;
    fs::create_directory (temp.path / "real");
    fs::create_directory_symlink (temp.path / "real", temp.path / "link");
    const std::string text = (temp.path / "link").string();

    const auto first = vesk::datadir::resolved (text.c_str());
    EXPECT_EQ (first.kind, Kind::absolute);
    // Both sides are canonical because the temporary path may itself run through a link, as /tmp
    // does on macOS.
    EXPECT_EQ (first.folder, fs::canonical (temp.path / "real"));

    // Once cached, the same text resolves to the same folder without asking the file system again.
    fs::remove (temp.path / "link");
    EXPECT_EQ (vesk::datadir::resolved (text.c_str()).folder, first.folder);

    // A folder that does not exist yet is not cached: it is normalised afresh each time.
    const std::string missing = (temp.path / "real" / "a" / ".." / "b").string();
    // "a" does not exist, yet "a/.." cancels out and leaves real/b. Only the existing part, real,
    // can be made canonical for the comparison.
    EXPECT_EQ (vesk::datadir::resolved (missing.c_str()).folder, fs::canonical (temp.path / "real") / "b");
    EXPECT_EQ (vesk::datadir::resolved ("rel/x").kind, Kind::relative);
}

TEST (DataFolder, DataFolderFollowsTheVariableAndInstancesFollowItsPresence)
{
    TempFolder temp;
    const juce::File appData (temp.path.string());
    EXPECT_EQ (vesk::appdata::dataFolder ({ Kind::unset, {} }, appData), appData.getChildFile ("Halcyra"));
    EXPECT_EQ (vesk::appdata::dataFolder ({ Kind::absolute, "/srv/h" }, appData), juce::File ("/srv/h"));
    // A relative folder yields an empty File rather than falling back to the default under
    // appData.
    EXPECT_EQ (vesk::appdata::dataFolder ({ Kind::relative, "rel" }, appData), juce::File());

    const std::string folder = temp.path.string();
    ::setenv ("HALCYRA_DATA_DIR", folder.c_str(), 1);
    EXPECT_TRUE (vesk::appdata::moreThanOneInstanceAllowed());
    EXPECT_EQ (vesk::appdata::libraryPath(), (fs::canonical (temp.path) / "library.db").string());
    ::setenv ("HALCYRA_DATA_DIR", "/x/\x80", 1);
    // Being set is enough: a value that is not UTF-8 still allows several instances, while the
    // empty text below counts as unset.
    EXPECT_TRUE (vesk::appdata::moreThanOneInstanceAllowed());
    ::setenv ("HALCYRA_DATA_DIR", "", 1);
    EXPECT_FALSE (vesk::appdata::moreThanOneInstanceAllowed());
    ::unsetenv ("HALCYRA_DATA_DIR");
    EXPECT_FALSE (vesk::appdata::moreThanOneInstanceAllowed());
}

TEST (ProductCard, WindowTitleSetsApostrophesTypographically)
{
    auto card = vesk::card::kCard;
    EXPECT_EQ (vesk::card::windowTitle (card), "Marrowfen Halcyra");
    card.maker = "O'Brien's";
    card.displayName = "It's";
    // The literal is split after \x99 because a hex escape takes every hex digit that follows, and
    // the B of Brien is one; the s later on is not.
    EXPECT_EQ (vesk::card::windowTitle (card), "O\xE2\x80\x99" "Brien\xE2\x80\x99s It\xE2\x80\x99s");
}
