/*
 * Runs vesk::userFolder against a throwaway home folder. SetUp points HOME at a fresh directory,
 * each test lays out folders under it and compares the path that comes back, and TearDown puts
 * HOME back and deletes the directory. HOME belongs to the whole process, so the order of those
 * steps matters to whatever runs next.
 */
#include "model/UserFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A home folder of its own for the test, put back afterwards.
class UserFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("HOME"))
            oldHome = old;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/halcyra-home.XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        home = pattern;
        ::setenv ("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv ("HOME", oldHome.c_str(), 1);
        std::filesystem::remove_all (home);
    }

    std::string oldHome;
    std::filesystem::path home;
};

TEST_F (UserFolders, AFolderThatIsNotThereGivesTheHomeFolderAndIsNotMade)
{
    const auto got = vesk::userFolder (juce::File::userDesktopDirectory);
    EXPECT_EQ (got.getFullPathName().toStdString(), home.string());
    EXPECT_FALSE (std::filesystem::exists (home / "Desktop"));
}

TEST_F (UserFolders, TheDesktopsOwnNamesAreFollowed)
{
    // A German desktop: the documents folder is "Dokumente", named in the XDG user folders file.
    std::filesystem::create_directories (home / ".config");
    std::filesystem::create_directory (home / "Dokumente");
    // The stream is a temporary: it closes at the end of this statement, so the text is on disk
    // before userFolder looks.
    std::ofstream (home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ (vesk::userFolder (juce::File::userDocumentsDirectory).getFullPathName().toStdString(), (home / "Dokumente").string());

    std::filesystem::create_directory (home / "Desktop");
    EXPECT_EQ (vesk::userFolder (juce::File::userDesktopDirectory).getFullPathName().toStdString(), (home / "Desktop").string());
}
}
