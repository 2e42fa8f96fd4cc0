#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP server on 127.0.0.1 for tests: answers each request with the reply the handler
// makes from the request's text, and records what arrived. It serves at most a few connections
// and stops by itself when destroyed.
class LocalServer
{
public:
    using Handler = std::function<std::string (const std::string& request)>;

    explicit LocalServer (Handler handlerToUse);
    ~LocalServer();

    int port() const { return socket.getBoundPort(); }
    juce::String base() const { return "http://127.0.0.1:" + juce::String (port()); }
    std::vector<std::string> requests();
    // The first bytes that arrived on each connection, whether or not they were HTTP.
    std::vector<std::string> openings();

private:
    Handler handler;
    juce::StreamingSocket socket;
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::vector<std::string> seen;
    std::vector<std::string> firstBytes;
    std::thread worker;

    void serve();
};
