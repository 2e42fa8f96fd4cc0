// A second JACK program for the tests, in a process of its own: "halcyra_jack_peer NAME INS OUTS"
// opens a client NAME on the server JACK_DEFAULT_SERVER names, with ports in_1..in_INS and
// out_1..out_OUTS, each out_n playing in_((n - 1) % INS + 1) (silence without inputs), connects
// nothing itself, and runs until SIGTERM or SIGINT, which close its client as a program that quits
// cleanly does.
#include <jack/jack.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Peer
{
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ins, outs;
};

int process (jack_nframes_t frames, void* arg)
{
    auto& peer = *static_cast<Peer*> (arg);
    for (std::size_t o = 0; o < peer.outs.size(); ++o)
    {
        auto* to = static_cast<float*> (jack_port_get_buffer (peer.outs[o], frames));
        if (peer.ins.empty())
            std::fill_n (to, frames, 0.0f);
        else
            std::copy_n (static_cast<const float*> (jack_port_get_buffer (peer.ins[o % peer.ins.size()], frames)), frames, to);
    }
    return 0;
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    // Blocked before JACK starts its threads, so that only sigwait below takes them.
    sigset_t stop;
    sigemptyset (&stop);
    sigaddset (&stop, SIGTERM);
    sigaddset (&stop, SIGINT);
    pthread_sigmask (SIG_BLOCK, &stop, nullptr);

    Peer peer;
    peer.client = jack_client_open (argv[1], JackNoStartServer, nullptr);
    if (peer.client == nullptr)
        return 1;
    const int ins = std::atoi (argv[2]), outs = std::atoi (argv[3]);
    for (int i = 1; i <= ins; ++i)
        peer.ins.push_back (jack_port_register (peer.client, ("in_" + std::to_string (i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (int o = 1; o <= outs; ++o)
        peer.outs.push_back (jack_port_register (peer.client, ("out_" + std::to_string (o)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    jack_set_process_callback (peer.client, process, &peer);
    if (jack_activate (peer.client) != 0)
        return 1;

    int signal = 0;
    sigwait (&stop, &signal);
    jack_deactivate (peer.client);
    jack_client_close (peer.client);
    return 0;
}
