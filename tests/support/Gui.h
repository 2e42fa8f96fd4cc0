#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Window tests need an X display; CI always runs them under Xvfb, so a missing display fails.
inline ::testing::AssertionResult displayPresent()
{
    if (std::getenv ("DISPLAY") != nullptr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "needs a display: run under xvfb-run";
}
