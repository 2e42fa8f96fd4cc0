/*
 * Checks which names count as pack folders, which folders the sweep removes, and that the user's
 * temporary root is private and not a link. The sweep tests build folders of a chosen age in a
 * temporary place of their own, run sweepStalePackFolders with an age limit in seconds and a log
 * function, and compare the count, the log and what is left on disk.
 */
#include "app/shell/CaptureComponent.h"
#include "model/PrivateTemp.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct TempFolder
{
    // The process id keeps runs at the same time apart, and the constructor clears what an earlier
    // run with the same id may have left.
    TempFolder() : path (fs::temp_directory_path() / ("halcyra-sweep-" + std::to_string (::getpid())))
    {
        fs::remove_all (path);
        fs::create_directories (path);
    }
    ~TempFolder() { fs::remove_all (path); }
    fs::path path;
};

void makeFolder (const fs::path& path, std::chrono::seconds age)
{
    fs::create_directories (path / "inside");
    std::ofstream (path / "inside" / "pack.cabpack") << "x";
    // Set last, because creating "inside" renews the folder's own modification time. Only the
    // outer folder is aged; its contents stay new.
    fs::last_write_time (path, fs::file_time_type::clock::now() - age);
}
}

TEST (StalePackFolders, OnlyPackFolderNamesCount)
{
    struct Case
    {
        const char* name;
        bool pack;
    };
    // The accepted names have exactly "cabpack-" followed by 16 lower-case hex digits or by six
    // letters and digits.
    const Case cases[] = {
        { "cabpack-0123456789abcdef", true },
        { "cabpack-aZ09xQ", true },
        { "cabpack-0123456789ABCDEF", false }, // hex only in lower case
        { "cabpack-", false },
        { "cabpack-abc", false },
        { "cabpack-aZ09x!", false },
        { "cabpack-0123456789abcdeg", false },
        { "cabpack-0123456789abcdef0", false },
        { "Cabpack-aZ09xQ", false },
        { "xcabpack-aZ09xQ", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CaptureComponent::isPackFolderName (c.name), c.pack) << c.name;
}

TEST (StalePackFolders, RemovesOnlyPackFoldersAnHourOldOrMore)
{
    using namespace std::chrono_literals;
    TempFolder temp;
    const auto& t = temp.path;
    makeFolder (t / "cabpack-0123456789abcdef", 2h);
    // One second past the limit of 3600 is enough to go, while the 3500 s of the next folder leave
    // a slow run 100 s before it would count as old.
    makeFolder (t / "cabpack-aZ09xQ", 3601s);
    makeFolder (t / "cabpack-Young1", 3500s);
    makeFolder (t / "cabpack-0123456789ABCDEF", 2h);
    makeFolder (t / "cabpack-", 2h);
    makeFolder (t / "unrelated", 2h);
    // The name fits the pattern and the age is past the limit, so being a plain file is all that
    // keeps it.
    std::ofstream (t / "cabpack-plain1") << "a file, not a folder";
    fs::last_write_time (t / "cabpack-plain1", fs::file_time_type::clock::now() - 2h);

    // A link named like a pack folder is not followed into its old target.
    makeFolder (t / "target", 2h);
    fs::create_directory_symlink (t / "target", t / "cabpack-Link99");

    std::vector<std::string> logged;
    const int removed = CaptureComponent::sweepStalePackFolders (t, 3600, [&] (const std::string& line) { logged.push_back (line); });
    EXPECT_EQ (removed, 2);
    EXPECT_TRUE (logged.empty());

    EXPECT_FALSE (fs::exists (t / "cabpack-0123456789abcdef"));
    EXPECT_FALSE (fs::exists (t / "cabpack-aZ09xQ"));
    // symlink_status looks at the link itself, so "cabpack-Link99" is checked as a link and not
    // through its target.
    for (const char* kept : { "cabpack-Young1", "cabpack-0123456789ABCDEF", "cabpack-", "unrelated", "cabpack-plain1",
                              "target/inside/pack.cabpack", "cabpack-Link99" })
        EXPECT_TRUE (fs::exists (fs::symlink_status (t / kept))) << kept;
}

TEST (StalePackFoldersAsOrdinaryUser, AFolderThatCannotGoIsLoggedAndTheWalkGoesOn)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root removes anything";
    using namespace std::chrono_literals;
    TempFolder temp;
    // Removing a file needs write permission on the folder that holds it. With "inside" set to
    // 0500 below, its pack file cannot go, and so neither can the folders around it.
    makeFolder (temp.path / "cabpack-Stuck1", 2h);
    makeFolder (temp.path / "cabpack-Gone22", 2h);
    ::chmod ((temp.path / "cabpack-Stuck1" / "inside").c_str(), 0500);

    std::vector<std::string> logged;
    EXPECT_EQ (CaptureComponent::sweepStalePackFolders (temp.path, 3600, [&] (const std::string& line) { logged.push_back (line); }), 1);
    ASSERT_EQ (logged.size(), 1u);
    // rfind from position 0 asks whether the line starts with this text; the reason after the last
    // colon is left open.
    EXPECT_EQ (logged[0].rfind ("pack: a stale temporary folder was not removed: " + (temp.path / "cabpack-Stuck1").string() + ": ", 0), 0u)
        << logged[0];
    ::chmod ((temp.path / "cabpack-Stuck1" / "inside").c_str(), 0700);
}

TEST (StalePackFolders, NothingToSweepGivesZero)
{
    // An empty path and a missing folder both have to come back as 0, here without any log
    // function to call.
    EXPECT_EQ (CaptureComponent::sweepStalePackFolders ({}, 3600, nullptr), 0);
    EXPECT_EQ (CaptureComponent::sweepStalePackFolders ("/nonexistent/halcyra", 3600, nullptr), 0);
}

TEST (PrivateTemp, TheUserRootIsPrivateAndNeverALink)
{
    TempFolder temp;
    const auto root = vesk::tmp::userRoot (temp.path);
    ASSERT_TRUE (root.has_value());
    EXPECT_EQ (*root, temp.path / "tmp");
    // lstat does not follow links, so the mode read here is that of the entry itself.
    struct stat st {};
    ASSERT_EQ (::lstat (root->c_str(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    ::chmod (root->c_str(), 0777); // loosened by someone: tightened again
    ASSERT_TRUE (vesk::tmp::userRoot (temp.path).has_value());
    ::lstat (root->c_str(), &st);
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    const auto other = temp.path / "other";
    fs::create_directories (other / "elsewhere");
    // The link stands exactly where the root would be made and leads to a real folder, so being a
    // link is the only reason for the refusal.
    fs::create_directory_symlink (other / "elsewhere", other / "tmp");
    EXPECT_FALSE (vesk::tmp::userRoot (other).has_value());
    EXPECT_FALSE (vesk::tmp::userRoot ({}).has_value());
}
