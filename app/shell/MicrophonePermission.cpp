/*
 * Runs a continuation once microphone access is settled, asking through a shared pair of functions
 * that report access as granted here.
 */
#include "app/shell/MicrophonePermission.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <thread>

namespace qz
{
namespace permission
{
Platform& platform()
{
    static Platform linux {
        [] { return Status::authorised; },
        [] (std::function<void (bool)> completion)
        {
            std::thread ([completion = std::move (completion)] { completion (true); }).detach();
        },
    };
    return linux;
}
}

void askForTheMicrophone (std::function<void()> then)
{
    auto& system = permission::platform();
    // Denied and restricted also continue at once; only an undetermined status leads to a request.
    if (system.status() != permission::Status::notDetermined)
    {
        then();
        return;
    }

    // Shared by the request's callback and the posted message, so the continuation lives until it
    // has run.
    auto shared = std::make_shared<std::function<void()>> (std::move (then));
    system.request ([shared] (bool)
    {
        // The system's thread only posts; the continuation always runs on the message thread.
        juce::MessageManager::callAsync ([shared] { (*shared)(); });
    });
}
}
