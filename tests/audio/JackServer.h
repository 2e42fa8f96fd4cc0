#pragma once

#include <string>
#include <sys/types.h>

// A private JACK server on the dummy backend (48 kHz unless restarted at another rate, 256-sample
// periods, 4 in, 4 out): a real
// audio device with a real audio thread on a machine without a sound card. The name is unique to
// the test process, so tests can run in parallel; JACK_DEFAULT_SERVER points every client of this
// process at it. The server is stopped by the destructor, and dies with the test process if that
// ends early.
class JackServer
{
public:
    JackServer();
    ~JackServer();
    JackServer (const JackServer&) = delete;
    JackServer& operator= (const JackServer&) = delete;

    bool running() const noexcept { return ready; }
    const std::string& name() const noexcept { return serverName; }
    // Connects two ports of this server (jack_connect); true on success.
    bool connect (const std::string& from, const std::string& to) const;
    // Stops the server and starts it again under the same name at another rate, as a device
    // restarted at another rate; close the clients' device first. True once it answers.
    bool restartAt (int rate);
    // Stops the server and returns once its process has exited, as a user who quits it does.
    void stop();
    // Starts it again under the same name; true once it answers.
    bool start (int rate);

private:

    std::string serverName;
    int lockFd = -1;
    pid_t pid = -1;
    bool ready = false;
};
