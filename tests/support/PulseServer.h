#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo::test {

class ChildProcess;

// A private PulseAudio server for one test, with two null sinks:
//   "rec"      the computer's sound ("system sound"), the default sink; what
//              plays into it is heard on its monitor "rec.monitor";
//   "micsink"  the microphone's feed; its monitor is remapped as the source
//              "mic", the default source ("the microphone").
// Its socket and runtime folder live in a temp folder of its own. The
// constructor returns once `pactl info` answers and exports PULSE_SERVER to
// the test process; the destructor stops and reaps the server and restores
// PULSE_SERVER, also when the test fails.
//
// A null sink without a low-latency client works in blocks of up to 2 s, so
// the first captured audio can come 1.3-2 s late: start playing about 2 s
// before capturing, or let the test wait.
//
//     lumo::test::PulseServer pulse;
//     lumo::test::PulseServer::WriteTone(wav, 440, 5);
//     auto playing = pulse.playToMicrophone(wav);   // heard on "mic"
//     ... capture from the default source ...
//     playing->wait(10000);
class PulseServer {
public:
    static constexpr const char* kSystemSoundSink = "rec";
    static constexpr const char* kSystemSoundMonitor = "rec.monitor";
    static constexpr const char* kMicrophoneFeedSink = "micsink";
    static constexpr const char* kMicrophoneSource = "mic";

    // Throws std::runtime_error when the server does not come up.
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // "unix:<socket>", as PULSE_SERVER and pa_context_connect take it.
    const std::string& serverAddress() const { return _address; }

    // Plays a WAV file (paplay, 20 ms latency) into the system-sound sink or
    // into the microphone's feed. The returned process ends when the file has
    // been played; destroying it stops the playing.
    std::unique_ptr<ChildProcess> playToSystemSound(const std::string& wav) const;
    std::unique_ptr<ChildProcess> playToMicrophone(const std::string& wav) const;

    // Adds a microphone of a chosen format and makes it the default source: a null sink
    // "<name>sink" at `rate` Hz with `channels` channels, whose monitor is remapped as
    // the source `name`. Play into it with playTo("<name>sink", wav). Throws
    // std::runtime_error when the server refuses.
    void addMicrophone(const std::string& name, int rate, int channels) const;

    // Plays a WAV file (paplay, 20 ms latency) into any sink of the server.
    std::unique_ptr<ChildProcess> playTo(const std::string& sink, const std::string& wav) const;

    // The root mean square of `seconds` of what `source` records (mono, as a share of
    // full scale); -1 when it cannot be recorded.
    double level(const std::string& source, double seconds) const;

    // Records `seconds` of several sources at once (mono 16-bit at 48 kHz), their
    // streams opened back to back, so that the recordings start within a few
    // milliseconds of each other. Throws std::runtime_error when one cannot be recorded.
    std::vector<std::vector<int16_t>> record(const std::vector<std::string>& sources, double seconds) const;

    // Runs pactl against this server (load-module, set-default-source, ...); its exit
    // code, or -1 when it had to be stopped.
    int pactl(const std::vector<std::string>& arguments) const;

    // Another microphone on the microphone's feed: a source `name` that the
    // sound settings show as `description` ("Qorvane USB Mic"); made the
    // default source when `makeDefault`. False when pactl refused.
    bool addDescribedMicrophone(const std::string& name, const std::string& description, bool makeDefault) const;

    // Writes 16-bit mono samples as a WAV file.
    static void WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate = 16000);
    // Writes a 16-bit sine tone at half volume (sox).
    static void WriteTone(const std::string& path, double hz, double seconds, int rate = 48000, int channels = 2);

private:
    std::string _folder;
    std::string _address;
    std::string _oldServer;
    bool _hadServer = false;
    std::unique_ptr<ChildProcess> _server;
};

}  // namespace lumo::test
