#pragma once

#include "persist/LibraryInUse.h"
#include "tests/app/shell/DataFolder.h"

#include <gtest/gtest.h>

// A library of the test's own in a data folder of its own, opened as start-up opens the default
// library, without a window.
class OwnLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = makeDataFolder ("halcyra-library");
        ASSERT_TRUE (hold.openLibraryAt ((data / "library.db").string(), vesk::library::transfer::OpenMode::defaultPath))
            << hold.fault().message;
    }
    void TearDown() override
    {
        hold.close();
        std::filesystem::remove_all (data);
    }

    vesk::library::Library& library() { return hold.store()->library; }

    std::filesystem::path data;
    vesk::library::LibraryInUse hold;
};
