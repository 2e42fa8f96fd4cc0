#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <thread>

namespace juce
{
// The Linux message loop's single step (the framework declares it only where it defines it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Waiting in tests: for a condition, never for a time. A deadline only ends a test that would
// otherwise hang; a loaded machine makes a test slower, never wrong.
namespace testwait
{
inline constexpr int kDeadlineMs = 10000;

// Message thread: dispatches this thread's messages until `condition` holds or `deadlineMs`
// have passed; returns whether it held.
template <typename Condition>
bool until (Condition&& condition, int deadlineMs = kDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (deadlineMs);
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        // Other threads (the audio thread, a worker) change some conditions without a message.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// This thread, without dispatching a message: waits until `condition` holds or `deadlineMs`
// have passed; returns whether it held. A change to JACK's graph waits so until it reads back.
// The server makes a change current at its next cycle, which a loaded machine delays beyond the
// one period JACK's client library waits for it; the framework's device reads its ports'
// connections once, in the message that the change's notice posts, and read before that cycle
// it keeps the old ones until the next change.
template <typename Condition>
bool withoutMessages (Condition&& condition, int deadlineMs = kDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (deadlineMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Message thread: waits until a message posted now has been delivered. The queue is first in,
// first out, so everything posted before it has run by then: what a negative check looks for
// would have happened.
inline bool throughQueue (int deadlineMs = kDeadlineMs)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return until ([&delivered] { return *delivered; }, deadlineMs);
}
}
