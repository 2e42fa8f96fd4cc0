#include "TestFolders.h"

#include "persist/Leftovers.h"

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
using detail::LeftoverName;

TEST (LeftoverName, OnlyTheNamesTheAppMakesCount)
{
    struct Case
    {
        const char* name;
        LeftoverName kind;
    };
    const Case cases[] = {
        { "copy-1.db.partial", LeftoverName::copy },
        { "copy-1.db.partial-2", LeftoverName::copy },
        { "copy-1.db.partial-17", LeftoverName::copy },
        { "copy-1.db.partial-journal", LeftoverName::copyJournal },
        { "copy-1.db.partial-3-journal", LeftoverName::copyJournal },
        { ".pack-1.zip.1f3a9c0e77b2d4aa.part", LeftoverName::zipPart },
        { "halcyra-pack-Ab3x9Z", LeftoverName::buildFolder },
        { "rollback-q1W2e3", LeftoverName::rollbackFolder },
        { ".partial", LeftoverName::none },
        { "copy.db.partial-1", LeftoverName::none },
        { "copy.db.partial-02", LeftoverName::none },
        { "copy.db.partial-x", LeftoverName::none },
        { "notes.part", LeftoverName::none },
        { ".pack.zip.XYZ.part", LeftoverName::none },
        { ".pack.zip.1f3a9c0e77b2d4aa1.part", LeftoverName::none },
        { "halcyra-pack-Ab3x9", LeftoverName::none },
        { "halcyra-pack-Ab3x9Z7", LeftoverName::none },
        { "halcyra-pack-Ab3-9Z", LeftoverName::none },
        { "cabpack-Ab3x9Z", LeftoverName::none },
        { "library.db", LeftoverName::none },
        { "library.db-journal", LeftoverName::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::leftoverName (c.name), c.kind) << c.name;
}

class Leftovers : public testing::TempFolders
{
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        place = root / "place";
        fs::create_directories (place);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator (place))
            found.push_back (entry.path().filename().string());
        std::sort (found.begin(), found.end());
        return found;
    }

    // A file as a killed Halcyra leaves it: marked as its work, its lock gone with the process.
    void writeLeftover (const fs::path& path, const std::string& bytes) const
    {
        writeFile (path, bytes);
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE (holdAsWork (fd));
        ::close (fd);
    }

    fs::path place;
};

TEST_F (Leftovers, OnlyWhatNoRunningHalcyraHoldsAndTheAppWroteGoes)
{
    const std::string sqlite ("SQLite format 3\0rest", 20);
    writeLeftover (place / "a.db.partial", sqlite);
    writeFile (place / "a.db.partial-journal", "journal");
    writeLeftover (place / "b.db.partial", "");
    writeLeftover (place / ".p.zip.9a.part", "PK\x03\x04zip");
    fs::create_directories (place / "halcyra-pack-aaaaaa" / "pack" / "IRs");
    writeFile (place / "halcyra-pack-aaaaaa" / "pack" / "IRs" / "1.wav", "RIFF");
    // Not the app's: files under its names it did not mark, other names, a link, a journal whose
    // copy stays.
    writeFile (place / "unmarked.db.partial", sqlite);
    writeFile (place / ".unmarked.zip.9c.part", "PK\x03\x04zip");
    writeFile (place / "notes.txt", "mine");
    writeFile (place / "d.db.partial-2-journal", "journal");
    writeFile (place / "d.db.partial-2", "someone else's");
    const auto outside = root / "outside";
    fs::create_directories (outside);
    writeFile (outside / "keep", "keep");
    fs::create_directory_symlink (outside, place / "halcyra-pack-linked");
    fs::create_symlink (outside / "keep", place / "e.db.partial");
    // Held by a running copy: its lock is taken.
    writeFile (place / "held.db.partial", sqlite);
    writeFile (place / "held.db.partial-journal", "journal");
    const int holder = ::open ((place / "held.db.partial").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE (holdAsWork (holder));
    const int second = ::open ((place / "held.db.partial").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE (holdAsWork (second)) << "one holder at a time";
    ::close (second);
    fs::create_directories (place / "halcyra-pack-bbbbbb");
    const int folderHolder = ::open ((place / "halcyra-pack-bbbbbb").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE (holdAsWork (folderHolder));

    EXPECT_EQ (sweepLeftovers (place, {}), 5);
    EXPECT_EQ (names(), (std::vector<std::string> { ".unmarked.zip.9c.part", "d.db.partial-2",
                                                    "d.db.partial-2-journal", "e.db.partial", "halcyra-pack-bbbbbb", "halcyra-pack-linked",
                                                    "held.db.partial", "held.db.partial-journal", "notes.txt", "unmarked.db.partial" }));
    EXPECT_TRUE (fs::exists (outside / "keep"));

    ::close (holder);
    ::close (folderHolder);
    EXPECT_EQ (sweepLeftovers (place, {}), 3) << "once its holder ends, it goes";
}

TEST_F (Leftovers, TheStartSweepsTheRememberedPlacesAndForgetsTheGoneOnes)
{
    const auto gone = root / "gone";
    fs::create_directories (gone);
    rememberWorkPlace (place);
    rememberWorkPlace (gone);
    rememberWorkPlace (place);
    fs::remove (gone);
    writeLeftover (place / "a.db.partial", "");

    EXPECT_GE (sweepRememberedLeftovers ({}), 1);
    EXPECT_FALSE (fs::exists (place / "a.db.partial"));
    std::ifstream list (data / "tmp" / "work-places");
    std::string all ((std::istreambuf_iterator<char> (list)), std::istreambuf_iterator<char>());
    EXPECT_EQ (all, fs::canonical (place).string() + "\n");
}
}
}
