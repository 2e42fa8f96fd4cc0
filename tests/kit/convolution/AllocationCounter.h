#pragma once

#include <cstddef>

// Counts every global operator new of the test binary, so a test can prove that a block of
// audio work allocates nothing. Link AllocationCounter.cpp into the binary to replace the global
// allocation functions.
namespace halcyra::test
{
std::size_t allocationCount() noexcept;

// Allocations made between construction and allocations().
class AllocationScope
{
public:
    AllocationScope() noexcept : start (allocationCount()) {}
    std::size_t allocations() const noexcept { return allocationCount() - start; }

private:
    std::size_t start;
};
}
