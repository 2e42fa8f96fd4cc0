#pragma once

#include <array>
#include <atomic>
#include <string>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// The interface's input gain knob on the JACK loopback: a client of the private server between
// the application's outputs and its inputs, scaling what passes by the gain. Patched in by
// connect(), in place of a direct cable.
class InputGain
{
public:
    InputGain();
    ~InputGain();
    InputGain (const InputGain&) = delete;
    InputGain& operator= (const InputGain&) = delete;

    bool running() const noexcept { return client != nullptr; }
    // Output n of the application through the knob into its input n, for n = 1 and 2; returns
    // once the server's graph reads the connections back, before any message is dispatched.
    bool connect (const std::string& application);

    std::atomic<float> gain { 1.0f };
    // The second cable as a second microphone further away: what passes arrives that many
    // samples later (at most kLongestDelay), with a copy of it at `early` times its level where
    // the first arrives, as an early reflection would be.
    static constexpr int kLongestDelay = 63;
    std::atomic<int> secondDelay { 0 };
    std::atomic<float> secondEarly { 0.0f };

private:
    static int process (unsigned int frames, void* self);

    std::array<float, kLongestDelay + 1> past {}; // the second input's last samples, a ring
    unsigned int pastAt = 0;

    jack_client_t* client = nullptr;
    jack_port_t* in[2] {};
    jack_port_t* out[2] {};
};
