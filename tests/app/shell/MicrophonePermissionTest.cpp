/*
 * Checks that askForTheMicrophone runs its continuation exactly once, both when the platform
 * already knows the answer and when the answer arrives later on another thread. PlatformOverride
 * swaps the shared pair of platform functions, one reading the status and one asking, for the
 * length of a scope.
 */
#include "app/shell/MicrophonePermission.h"
#include "tests/support/Wait.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

namespace permission = qz::permission;

namespace
{
// Puts a platform answer in place for one test and restores the real one afterwards.
struct PlatformOverride
{
    // The copy is taken in the initialiser list, before the body overwrites the shared platform.
    explicit PlatformOverride (permission::Platform replacement) : saved (permission::platform())
    {
        permission::platform() = std::move (replacement);
    }
    ~PlatformOverride() { permission::platform() = saved; }
    permission::Platform saved;
};
}

TEST (MicrophonePermission, ContinuesAtOnceWhenTheAnswerIsKnown)
{
    for (auto status : { permission::Status::authorised, permission::Status::denied, permission::Status::restricted })
    {
        PlatformOverride known ({ [status] { return status; }, [] (auto) { FAIL() << "asked again"; } });
        int calls = 0;
        qz::askForTheMicrophone ([&] { ++calls; });
        EXPECT_EQ (calls, 1);
    }
}

TEST (MicrophonePermission, AnAnswerOnAnotherThreadContinuesOnTheMessageThreadOnce)
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::thread answering;
    PlatformOverride undecided ({ [] { return permission::Status::notDetermined; },
                                  [&] (std::function<void (bool)> completion)
                                  { answering = std::thread ([completion] { completion (false); }); } });

    int calls = 0;
    bool onMessageThread = false;
    qz::askForTheMicrophone ([&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    EXPECT_EQ (calls, 0); // the question is still open when the call returns

    // After the join the answer has been given, so what is left is the continuation's way through
    // the message queue; a denied answer continues too.
    answering.join();
    ASSERT_TRUE (testwait::until ([&] { return calls > 0; }));
    ASSERT_TRUE (testwait::throughQueue()); // a second continuation would have come by now
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
}
