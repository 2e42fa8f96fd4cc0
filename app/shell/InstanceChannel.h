#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A second launch on Linux: the framework's hand-over between instances does nothing here, so the
// running instance listens on a UNIX-domain socket in its data folder (mode 0600, owned by this
// user, the peer's user checked on both ends) and a second launch hands it its command line there
// and exits.
namespace vesk::instance
{
// One command line that LumenfoldApplication::forwardArguments splits back into `arguments`.
std::string joinArguments (const std::vector<std::string>& arguments);

std::filesystem::path socketPath (const std::filesystem::path& dataFolder);

// Hands the command line to the instance listening in the data folder; true once it confirmed
// receipt. False when none listens or the socket is not this user's own. Any thread; blocks for
// at most a few seconds.
bool handOver (const std::filesystem::path& dataFolder, const std::string& commandLine);

// The running instance's side. Each command line that arrives is passed to onCommandLine on the
// message thread; nothing arrives after destruction. Construct and destroy on the message thread.
class Listener final
{
public:
    Listener (std::filesystem::path dataFolder, std::function<void (const std::string&)> onCommandLine);
    ~Listener();

    // False when the socket could not be made, or failed and could not be made anew (the reason
    // went to the standard error stream). Any thread.
    bool isListening() const noexcept { return listenFd.load() >= 0; }

private:
    void serve();
    void receive (int connection);
    // Closes the failed socket and makes a fresh one at the path, at most a few times in the
    // listener's life; false when it listens no more. The worker's.
    bool listenAgain (const std::string& what);
    void removeOwnFile();
    // True when the destructor woke the worker before the time ran out.
    bool wokenWithin (int timeoutMs) const;

    std::filesystem::path path;
    std::shared_ptr<std::function<void (const std::string&)>> deliver;
    std::shared_ptr<bool> alive;
    std::atomic<int> listenFd { -1 };
    int wakeRead = -1, wakeWrite = -1;
    // The socket file's inode; the worker changes it only when it makes the socket anew.
    unsigned long long boundInode = 0;
    int freshStarts = 0;
    std::thread worker;

    Listener (const Listener&) = delete;
    Listener& operator= (const Listener&) = delete;
};
}
