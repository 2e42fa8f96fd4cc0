/*
 * Spreads numbered jobs over threads and reports their ends back on the calling thread. Workers
 * draw indices from one counter, run the job outside the lock, then record its outcome and wake
 * the caller, which collects the ended indices in batches. The shared state lives on the caller's
 * stack, so the threads must be joined before it returns or rethrows.
 */
#include "model/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk::workers
{
namespace
{
struct Shared
{
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;
    // Indices in the order their jobs ended; it only grows, so the caller's count of those told
    // marks where the next batch begins.
    std::vector<std::size_t> ended;
    // One slot per job, sized before the threads start, so the exception of the lowest index can
    // be found whatever the order of failure.
    std::vector<std::exception_ptr> failures;
    bool stop = false;
};

// Takes jobs until none is left; tells of each one's end under the lock.
void work (Shared& shared, std::size_t count, const std::function<void (std::size_t)>& job)
{
    for (;;)
    {
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> hold (shared.lock);
            if (shared.stop || shared.next >= count)
                return;
            index = shared.next++;
        }
        std::exception_ptr failure;
        try
        {
            job (index);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> hold (shared.lock);
            shared.failures[index] = failure;
            shared.stop = shared.stop || failure != nullptr;
            shared.ended.push_back (index);
        }
        shared.changed.notify_one();
    }
}
}

void runEach (std::size_t count, const std::function<void (std::size_t)>& job,
              const std::function<void (std::size_t)>& finished, std::size_t mostThreads)
{
    if (count == 0)
        return;

    Shared shared;
    shared.failures.resize (count);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. With 8
    // jobs, 4 cores and mostThreads 2, two threads are wanted.
    auto wanted = std::min<std::size_t> (count, std::max (1u, std::thread::hardware_concurrency()));
    if (mostThreads != 0)
        wanted = std::min (wanted, mostThreads);
    std::vector<std::thread> threads;
    threads.reserve (wanted);
    for (std::size_t t = 0; t < wanted; ++t)
    {
        try
        {
            threads.emplace_back ([&shared, count, &job] { work (shared, count, job); });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    if (threads.empty())
        work (shared, count, job);

    // Every job taken ends and is told of exactly once; after a failure no job is taken any more.
    std::size_t told = 0;
    std::exception_ptr callerFailure;
    for (;;)
    {
        std::vector<std::size_t> batch;
        {
            std::unique_lock<std::mutex> hold (shared.lock);
            // After a stop, next stays at the number of jobs taken: if 4 of 10 were taken, waiting
            // ends once 4 are told.
            const auto allTold = [&] { return told == count || (shared.stop && told == shared.next); };
            shared.changed.wait (hold, [&] { return shared.ended.size() > told || allTold(); });
            if (shared.ended.size() == told)
                break;
            // Copied so that finished runs without the lock and workers can go on recording.
            batch.assign (shared.ended.begin() + static_cast<std::ptrdiff_t> (told), shared.ended.end());
            told = shared.ended.size();
        }
        for (const auto index : batch)
        {
            if (! finished || shared.failures[index] != nullptr || callerFailure != nullptr)
                continue;
            try
            {
                finished (index);
            }
            catch (...)
            {
                // Kept rather than thrown at once, because the threads are still running and must
                // be joined first.
                callerFailure = std::current_exception();
                const std::lock_guard<std::mutex> hold (shared.lock);
                shared.stop = true;
            }
        }
    }
    for (auto& thread : threads)
        thread.join();

    for (const auto& failure : shared.failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
    if (callerFailure != nullptr)
        std::rethrow_exception (callerFailure);
}
}
