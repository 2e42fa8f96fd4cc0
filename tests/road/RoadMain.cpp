/*
 * Runs the tests, or childMain after a leading --child.
 */
#include "tests/road/KillChild.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Tested before InitGoogleTest, which removes its flags from argv.
    if (argc >= 2 && std::string (argv[1]) == "--child")
        return road::childMain ({ argv + 2, argv + argc });
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
