#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>

// Runs the action and returns the exception of type Error it must throw; anything else fails the test.
template <typename Error>
Error thrownBy (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Error& error)
    {
        return error;
    }
    catch (const std::exception& other)
    {
        ADD_FAILURE() << "another exception: " << other.what();
        throw;
    }
    ADD_FAILURE() << "nothing thrown";
    throw std::logic_error ("nothing thrown");
}
