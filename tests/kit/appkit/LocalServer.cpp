#include "LocalServer.h"

namespace
{
// Bounds that keep a broken client from holding a test: connections served, bytes per request.
constexpr int kMaxConnections = 16;
constexpr int kMaxRequestBytes = 65536;
constexpr int kWaitMs = 100;
}

LocalServer::LocalServer (Handler handlerToUse) : handler (std::move (handlerToUse))
{
    socket.createListener (0, "127.0.0.1");
    worker = std::thread ([this] { serve(); });
}

LocalServer::~LocalServer()
{
    stopping = true;
    socket.close();
    worker.join();
}

std::vector<std::string> LocalServer::requests()
{
    std::lock_guard<std::mutex> hold (mutex);
    return seen;
}

std::vector<std::string> LocalServer::openings()
{
    std::lock_guard<std::mutex> hold (mutex);
    return firstBytes;
}

void LocalServer::serve()
{
    for (int served = 0; served < kMaxConnections && ! stopping; ++served)
    {
        if (socket.waitUntilReady (true, kWaitMs) != 1)
        {
            --served;
            continue;
        }
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        if (client == nullptr)
            continue;

        std::string request;
        char buffer[1024];
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes)
        {
            // However long a loaded machine takes to send: bytes come, the client hangs up, or
            // the server stops.
            int ready = 0;
            while ((ready = client->waitUntilReady (true, kWaitMs)) == 0 && ! stopping)
            {
            }
            if (ready != 1)
                break;
            const int got = client->read (buffer, sizeof (buffer), false);
            if (got <= 0)
                break;
            request.append (buffer, static_cast<std::size_t> (got));
            if (request.front() != 'G') // not HTTP (a TLS hello): keep what came and hang up
                break;
        }
        {
            std::lock_guard<std::mutex> hold (mutex);
            firstBytes.push_back (request.substr (0, 16));
            if (! request.empty() && request.front() == 'G')
                seen.push_back (request);
        }
        if (request.empty() || request.front() != 'G')
            continue;

        const auto reply = handler (request);
        client->write (reply.data(), static_cast<int> (reply.size()));
        client->close();
    }
}
