/*
 * Holds the new thread at a future until the launch call has returned, then lets it run the work.
 */
#include "persist/LaunchThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <future>
#include <memory>

namespace vesk
{
namespace
{
std::atomic<detail::Launcher> launcher { nullptr };
}

bool launchThread (std::function<void()> work)
{
    if (const auto standIn = launcher.load())
        return standIn (work);
    auto launched = std::make_shared<std::promise<void>>();
    // The future is shared because a std::function needs a copyable callable, and a plain
    // std::future cannot be copied.
    const bool started = juce::Thread::launch ([returned = launched->get_future().share(), work = std::move (work)]
    {
        returned.wait();
        work();
    });
    launched->set_value();
    return started;
}
}

namespace vesk::detail
{
Launcher replaceLauncher (Launcher replacement)
{
    return launcher.exchange (replacement);
}
}
