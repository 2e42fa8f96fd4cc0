#pragma once

#include <string>
#include <sys/types.h>

typedef struct _jack_client jack_client_t;

// Another JACK program on the test's server (JackServer), in a process of its own: a client with
// in_n and out_n ports that plays each input on the outputs, connected to nothing, as a reamp host
// or a patchbay's effect is. Started by the constructor, ready once its ports are listed.
class JackPeer
{
public:
    JackPeer (const std::string& name, int inputs, int outputs);
    ~JackPeer();
    JackPeer (const JackPeer&) = delete;
    JackPeer& operator= (const JackPeer&) = delete;

    bool running() const noexcept { return ready; }
    const std::string& name() const noexcept { return clientName; }
    // SIGTERM (its client closes) or SIGKILL (it leaves nothing behind but its ports, which the
    // server drops once it learns): returns once the process ended and its ports and their
    // connections are gone, read back as Patchbay::connect's.
    bool quit (int signal);

private:
    std::string clientName;
    pid_t pid = -1;
    bool ready = false;
};

// A patchbay of the test's own on the test's server: connections made and broken by port names.
class Patchbay
{
public:
    Patchbay();
    ~Patchbay();
    Patchbay (const Patchbay&) = delete;
    Patchbay& operator= (const Patchbay&) = delete;

    bool running() const noexcept { return client != nullptr; }
    // Connects two ports; returns once the server's graph reads the connection back, before any
    // message is dispatched (testwait::withoutMessages).
    bool connect (const std::string& from, const std::string& to) const;
    // Breaks every connection of the client's ports; true when none is left, read back as connect's.
    bool isolate (const std::string& client) const;
    // Waits until no port of the client reads as connected; false if one still does after 10 s.
    bool unconnected (const std::string& client) const;
    // The ports of the client.
    int ports (const std::string& client) const;
    // The connections of every port to one of the client's, as the server's graph reads now.
    int linksTo (const std::string& client) const;

private:
    // The connections of the client's ports as the server's graph reads now.
    int connections (const std::string& client) const;

    jack_client_t* client = nullptr;
};
