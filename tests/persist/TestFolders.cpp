/*
 * Gives a test its own home and data folders: SetUp creates them and redirects two environment
 * variables, remembering the old values, and TearDown puts those back before deleting the tree.
 * writeFile fills the folders in between.
 */
#include "TestFolders.h"

#include <cstdlib>
#include <fstream>


namespace vesk::library::testing
{
namespace
{
// had separates a variable that was unset from one that was set but empty.
void restore (const char* name, bool had, const std::string& value)
{
    if (had)
        ::setenv (name, value.c_str(), 1);
    else
        ::unsetenv (name);
}
}

void TempFolders::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-persist-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    // Resolves symbolic links in the temporary path before home and data are built from it.
    root = std::filesystem::canonical (pattern);
    home = root / "home";
    data = root / "data";
    std::filesystem::create_directories (home);
    std::filesystem::create_directories (data);

    if (const char* h = std::getenv ("HOME"))
    {
        hadHome = true;
        savedHome = h;
    }
    if (const char* d = std::getenv ("HALCYRA_DATA_DIR"))
    {
        hadData = true;
        savedData = d;
    }
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
}

void TempFolders::TearDown()
{
    restore ("HOME", hadHome, savedHome);
    restore ("HALCYRA_DATA_DIR", hadData, savedData);
    std::error_code ignored;
    // Without write permission on root its entries could not be deleted, so the owner's rights are
    // given back first.
    std::filesystem::permissions (root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all (root, ignored);
}

std::string TempFolders::writeFile (const std::filesystem::path& path, const std::string& bytes) const
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path.string();
}
}
