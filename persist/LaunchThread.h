#pragma once

#include <functional>

namespace vesk
{
// Any thread. Runs work on a short-lived thread of its own (juce::Thread::launch); false when the
// thread could not start, and then work never runs. The thread starts on work only once this has
// returned: the framework's launched thread deletes itself as its work ends, and a short work
// could otherwise end while the launch still holds the thread's start lock.
bool launchThread (std::function<void()> work);
}

namespace vesk::detail
{
// Lets a test stand in for the framework's thread launch (a null launcher puts it back); returns
// the launcher it replaces.
using Launcher = bool (*) (std::function<void()>& work);
Launcher replaceLauncher (Launcher launcher);
}
