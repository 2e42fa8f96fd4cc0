/*
 * Pins down how vesk::workers::runEach splits its work: jobs run on other threads, the telling
 * callback runs on the calling one, and an error from either comes out of the call as an
 * exception. The tests note what happened in captured variables and read them once runEach has
 * returned or thrown.
 */
#include "model/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST (Workers, RunEveryJobOnceOffTheCallersThreadAndTellOfEachOnIt)
{
    const auto caller = std::this_thread::get_id();
    for (const std::size_t mostThreads : { 0u, 1u, 3u })
    {
        SCOPED_TRACE ("most threads " + std::to_string (mostThreads));
        // Jobs on several threads may write the counts at once, so they are atomic. told and
        // toldOffCaller stay plain because telling is expected on this thread alone.
        std::vector<std::atomic<int>> runs (40);
        std::atomic<int> onCaller { 0 };
        std::vector<int> told (runs.size(), 0);
        bool toldOffCaller = false;
        vesk::workers::runEach (runs.size(), [&] (std::size_t i)
        {
            ++runs[i];
            if (std::this_thread::get_id() == caller)
                ++onCaller;
        }, [&] (std::size_t i)
        {
            ++told[i];
            toldOffCaller = toldOffCaller || std::this_thread::get_id() != caller;
        }, mostThreads);
        for (std::size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ (runs[i].load(), 1) << i;
            EXPECT_EQ (told[i], 1) << i;
        }
        EXPECT_EQ (onCaller.load(), 0);
        EXPECT_FALSE (toldOffCaller);
    }
    // With a count of zero the job must not be called even for index 0.
    vesk::workers::runEach (0, [] (std::size_t) { FAIL() << "no job to run"; });
}

TEST (Workers, AFailedJobStopsTheRestAndItsErrorReachesTheCaller)
{
    // On one thread the jobs run in order: the ones after the failure never start.
    std::vector<int> ran;
    std::vector<std::size_t> told;
    try
    {
        vesk::workers::runEach (6, [&] (std::size_t i)
        {
            ran.push_back (static_cast<int> (i));
            if (i == 2)
                throw std::runtime_error ("job 2");
        }, [&] (std::size_t i) { told.push_back (i); }, 1);
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "job 2");
    }
    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 2 }));
    // Job 2 ran but threw, so it is not told, while the two finished before it still are.
    EXPECT_EQ (told, (std::vector<std::size_t> { 0, 1 }));

    // Two failing at once: the lower index's error wins, though it came last.
    std::atomic<bool> secondFailing { false };
    try
    {
        vesk::workers::runEach (2, [&] (std::size_t i)
        {
            if (i == 1)
            {
                secondFailing = true;
                throw std::runtime_error ("job 1");
            }
            // Job 0 holds back until job 1 is about to throw, which needs both running at once. On
            // a single thread this loop would never end.
            while (! secondFailing)
                std::this_thread::yield();
            throw std::runtime_error ("job 0");
        }, {}, 2);
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "job 0");
    }

    // An error of the caller's own telling ends the run too, after the started jobs.
    std::atomic<int> started { 0 };
    // Telling of the first finished job throws. The worker may have started others by then, so the
    // count below has only a lower bound.
    EXPECT_THROW (vesk::workers::runEach (4, [&] (std::size_t) { ++started; }, [] (std::size_t) { throw std::logic_error ("told"); }, 1),
                  std::logic_error);
    EXPECT_GE (started.load(), 1);
}
