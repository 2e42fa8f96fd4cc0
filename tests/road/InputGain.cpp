/*
 * Runs a two-channel JACK client that takes an application's outputs, scales them by a gain and
 * feeds them back to its inputs. The constructor opens and activates the client, connect() lays
 * the four cables, and JACK then calls process() for each block of samples. Settings reach
 * process() through atomics, while the ring and its write position are used there alone. A null
 * client marks a failed start, which connect() and the destructor test for.
 */
#include "tests/road/InputGain.h"

#include "tests/support/Wait.h"

#include <jack/jack.h>

#include <algorithm>

InputGain::InputGain()
{
    client = jack_client_open ("road-gain", JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    for (int c = 0; c < 2; ++c)
    {
        in[c] = jack_port_register (client, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        out[c] = jack_port_register (client, ("out_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    jack_set_process_callback (client, &InputGain::process, this);
    // Ports and callback are in place before this, since process() may run as soon as activation
    // succeeds.
    if (jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

InputGain::~InputGain()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool InputGain::connect (const std::string& application)
{
    if (client == nullptr)
        return false;
    bool ok = true;
    for (int c = 1; c <= 2; ++c)
    {
        const auto n = std::to_string (c);
        // The call stands before "&& ok", so one failed cable does not keep the later ones from
        // being tried.
        ok = jack_connect (client, (application + ":out_" + n).c_str(), ("road-gain:in_" + n).c_str()) == 0 && ok;
        ok = jack_connect (client, ("road-gain:out_" + n).c_str(), (application + ":in_" + n).c_str()) == 0 && ok;
    }
    return ok && testwait::withoutMessages ([&]
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto n = std::to_string (c + 1);
            if (jack_port_connected_to (in[c], (application + ":out_" + n).c_str()) == 0
                || jack_port_connected_to (out[c], (application + ":in_" + n).c_str()) == 0)
                return false;
        }
        return true;
    });
}

int InputGain::process (unsigned int frames, void* self)
{
    auto& knob = *static_cast<InputGain*> (self);
    const float g = knob.gain.load();
    const auto delay = static_cast<unsigned int> (std::clamp (knob.secondDelay.load(), 0, kLongestDelay));
    const float early = knob.secondEarly.load();
    const auto ring = static_cast<unsigned int> (knob.past.size());
    for (int c = 0; c < 2; ++c)
    {
        const auto* from = static_cast<const float*> (jack_port_get_buffer (knob.in[c], frames));
        auto* to = static_cast<float*> (jack_port_get_buffer (knob.out[c], frames));
        for (unsigned int i = 0; i < frames; ++i)
        {
            if (c == 0)
            {
                to[i] = from[i] * g;
                continue;
            }
            knob.past[knob.pastAt] = from[i];
            // The new sample is stored first, so a delay of 0 reads it straight back. Adding ring
            // keeps the unsigned index from going below zero: with pastAt 3, ring 64 and delay 5
            // it reads slot 62.
            const float late = knob.past[(knob.pastAt + ring - delay) % ring];
            knob.pastAt = (knob.pastAt + 1) % ring;
            to[i] = (late + early * from[i]) * g;
        }
    }
    return 0;
}
