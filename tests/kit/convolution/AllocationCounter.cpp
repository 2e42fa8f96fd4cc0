/*
 * Routes the replaced global operator new forms through one helper that raises a shared atomic
 * counter and takes memory from the C heap; the delete forms hand it back with std::free and leave
 * the counter alone. The counter is never reset, so a caller compares two readings.
 */
#include "tests/kit/convolution/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> counter { 0 };

void* allocate (std::size_t size, std::size_t alignment)
{
    // Counts from any thread, and before the memory is obtained, so a request that then throws
    // counts too.
    counter.fetch_add (1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, which would pass for a failure below.
    if (size == 0)
        size = 1;
    // aligned_alloc takes a multiple of the alignment: 100 bytes at 64 become 128. The plain forms
    // pass 0 and so get malloc.
    void* p = alignment > alignof (std::max_align_t)
                  ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc (size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
}

namespace halcyra::test
{
std::size_t allocationCount() noexcept { return counter.load (std::memory_order_relaxed); }
}

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
// free accepts memory from both malloc and aligned_alloc, so no delete form needs the size or
// alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
