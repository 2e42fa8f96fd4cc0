/*
 * Starts a second JACK program as a child process, ends it, and reads the server's port graph to
 * tell when either has taken effect. The constructor forks and waits until the expected number of
 * ports is listed; quit signals the process, reaps it and waits for its ports and connections to
 * vanish. Both look through a short-lived Patchbay, a JACK client of this process, whose methods
 * poll because a change can show in the graph with a delay. Each poll of the graph is limited to
 * kPeerWaitMs.
 */
#include "tests/audio/JackPeer.h"

#include "tests/support/Wait.h"

#include <jack/jack.h>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPeerWaitMs = 10000;

struct FreePorts
{
    void operator() (const char** ports) const noexcept { jack_free (static_cast<void*> (ports)); }
};
using PortList = std::unique_ptr<const char*, FreePorts>;

// The anchor and the colon keep similar names apart: for "amp" the pattern is "^amp:", which takes
// amp:in_1 but neither amp2:in_1 nor preamp:in_1.
PortList portsOf (jack_client_t* client, const std::string& name)
{
    return PortList (jack_get_ports (client, ("^" + name + ":").c_str(), nullptr, 0));
}

std::vector<std::string> names (const PortList& list)
{
    std::vector<std::string> out;
    for (auto* const* p = list.get(); p != nullptr && *p != nullptr; ++p)
        out.emplace_back (*p);
    return out;
}
}

JackPeer::JackPeer (const std::string& name, int inputs, int outputs) : clientName (name)
{
    pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        execl (HALCYRA_JACK_PEER, HALCYRA_JACK_PEER, name.c_str(), std::to_string (inputs).c_str(), std::to_string (outputs).c_str(),
               static_cast<char*> (nullptr));
        // Reached only if execl failed; _exit ends the forked copy without running the parent's
        // exit handlers or writing out its buffered output a second time.
        _exit (127);
    }
    const Patchbay look;
    ready = pid > 0 && look.running()
            && testwait::until ([&] { return look.ports (clientName) == inputs + outputs; }, kPeerWaitMs);
}

JackPeer::~JackPeer()
{
    if (pid > 0)
        quit (SIGKILL);
}

bool JackPeer::quit (int signal)
{
    // kill with 0 or -1 would signal a whole set of processes, so a peer that never started or has
    // already been reaped stops here.
    if (pid <= 0)
        return false;
    kill (pid, signal);
    int status = 0;
    const bool ended = waitpid (pid, &status, 0) == pid;
    pid = -1;
    const Patchbay look;
    // Its ports go at once; their connections as clients read them only at the server's next cycle.
    return ended && look.running()
           && testwait::withoutMessages ([&] { return look.ports (clientName) == 0 && look.linksTo (clientName) == 0; }, kPeerWaitMs);
}

Patchbay::Patchbay() : client (jack_client_open ("patchbay", JackNoStartServer, nullptr)) {}

Patchbay::~Patchbay()
{
    if (client != nullptr)
        jack_client_close (client);
}

bool Patchbay::connect (const std::string& from, const std::string& to) const
{
    // jack_connect also returns nonzero for a connection that already exists, so a repeated call
    // gives false.
    return client != nullptr && jack_connect (client, from.c_str(), to.c_str()) == 0 && testwait::withoutMessages ([&]
    {
        auto* port = jack_port_by_name (client, from.c_str());
        return port != nullptr && jack_port_connected_to (port, to.c_str()) != 0;
    }, kPeerWaitMs);
}

bool Patchbay::isolate (const std::string& name) const
{
    if (client == nullptr)
        return false;
    // A connection still on its way reads back a cycle late: what reads as connected is broken
    // again until none is left.
    return testwait::withoutMessages ([&]
    {
        for (const auto& port : names (portsOf (client, name)))
            if (auto* handle = jack_port_by_name (client, port.c_str()); handle != nullptr && jack_port_connected (handle) > 0)
                jack_port_disconnect (client, handle);
        return connections (name) == 0;
    }, kPeerWaitMs);
}

bool Patchbay::unconnected (const std::string& name) const
{
    return client != nullptr && testwait::until ([&] { return connections (name) == 0; }, kPeerWaitMs);
}

int Patchbay::connections (const std::string& name) const
{
    int count = 0;
    if (client != nullptr)
        for (const auto& port : names (portsOf (client, name)))
            count += static_cast<int> (names (PortList (jack_port_get_all_connections (client, jack_port_by_name (client, port.c_str())))).size());
    return count;
}

// Counts from the far end of each connection, so a link can still show here after the client's own
// ports are gone, which quit waits out.
int Patchbay::linksTo (const std::string& name) const
{
    int count = 0;
    if (client == nullptr)
        return count;
    const auto prefix = name + ":";
    for (const auto& port : names (PortList (jack_get_ports (client, nullptr, nullptr, 0))))
        for (const auto& other : names (PortList (jack_port_get_all_connections (client, jack_port_by_name (client, port.c_str())))))
            count += other.rfind (prefix, 0) == 0 ? 1 : 0;
    return count;
}

// Without a JACK client the count is 0, the same as for no ports, so JackPeer asks running()
// before it trusts a count.
int Patchbay::ports (const std::string& name) const { return client != nullptr ? static_cast<int> (names (portsOf (client, name)).size()) : 0; }
