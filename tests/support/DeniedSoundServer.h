#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/UniqueFd.h"

namespace lumo::test {

// A sound server that denies every client, as PulseAudio does when the
// system keeps the microphone from a program: a Unix socket that answers
// the client's first request (its authentication) with PulseAudio's error
// "Access denied" (PA_ERR_ACCESS) and closes the connection.
//
//     DeniedSoundServer denied;
//     ScopedEnv server("PULSE_SERVER", denied.serverAddress());
class DeniedSoundServer {
public:
    // Listens on a socket in the test's folder; throws when it cannot.
    DeniedSoundServer();
    ~DeniedSoundServer();
    DeniedSoundServer(const DeniedSoundServer&) = delete;
    DeniedSoundServer& operator=(const DeniedSoundServer&) = delete;

    // "unix:<socket>", as PULSE_SERVER takes it.
    std::string serverAddress() const { return "unix:" + _path.string(); }
    // Clients denied so far.
    int denied() const { return _denied.load(); }

private:
    void Serve();
    void Deny(int client);

    std::filesystem::path _path;
    platform::UniqueFd _listener;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _denied{0};
    std::thread _thread;
};

}  // namespace lumo::test
