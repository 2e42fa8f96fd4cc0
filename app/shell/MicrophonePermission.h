#pragma once

#include <functional>

namespace qz
{
// Makes sure the system has asked for microphone access, then calls `then` exactly once on the
// message thread: at once when the answer is already known, else after the user answered. The
// answer itself is not passed on. Message thread.
void askForTheMicrophone (std::function<void()> then);

namespace permission
{
enum class Status
{
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorised = 3,
};

// The platform's side. Linux has no per-application microphone permission: the status is always
// authorised and a request is answered at once, on a thread of its own as a system would.
struct Platform
{
    std::function<Status()> status;
    std::function<void (std::function<void (bool granted)> completion)> request;
};

Platform& platform();
}
}
