#include "persist/LaunchThread.h"

#include <juce_core/juce_core.h>

#include <future>
#include <memory>

namespace vesk
{
bool launchThread (std::function<void()> work)
{
    auto launched = std::make_shared<std::promise<void>>();
    const bool started = juce::Thread::launch ([returned = launched->get_future().share(), work = std::move (work)]
    {
        returned.wait();
        work();
    });
    launched->set_value();
    return started;
}
}
