/*
 * Makes a uniquely named directory under the system temporary path and hands out paths inside it,
 * without creating the files themselves.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// A private folder (mkdtemp makes it 0700) for one test's store files, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-sql-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in pattern itself, so path_ can take the name
        // only after the call succeeds.
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path_, ignored);
    }
    TempDir (const TempDir&) = delete;
    TempDir& operator= (const TempDir&) = delete;

    std::filesystem::path file (const std::string& name) const { return path_ / name; }
    std::string text (const std::string& name) const { return file (name).string(); }

private:
    std::filesystem::path path_;
};
