#include "tests/support/PulseServer.h"

#include <pulse/simple.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace lumo::test {
namespace {

constexpr int kStartTimeoutMs = 30000;  // generous: CI machines may be busy

}  // namespace

PulseServer::PulseServer() {
    if (const char* server = std::getenv("PULSE_SERVER")) {
        _hadServer = true;
        _oldServer = server;
    }
    char tmpl[] = "/tmp/lumo-pulse-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        throw std::runtime_error("cannot make a folder for PulseAudio");
    }
    _folder = tmpl;
    const std::string xdg = _folder + "/xdg";
    ::mkdir(xdg.c_str(), 0700);
    const std::string socket = _folder + "/pulse.sock";
    _address = "unix:" + socket;

    // Run in the foreground, as our own child, so that it can be reaped.
    ChildProcess::Options options;
    options.env = {{"XDG_RUNTIME_DIR", xdg}, {"HOME", _folder}, {"XDG_CONFIG_HOME", _folder + "/config"}};
    options.stdoutFile = _folder + "/pulse.out";
    options.stderrFile = _folder + "/pulse.out";
    _server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "--daemonize=no", "--system=false", "-n", "--exit-idle-time=-1",
                                 "--log-target=file:" + _folder + "/pulse.log",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                 "--load=module-null-sink sink_name=rec sink_properties=device.description=SystemSound",
                                 "--load=module-null-sink sink_name=micsink sink_properties=device.description=MicFeed",
                                 "--load=module-remap-source master=micsink.monitor source_name=mic "
                                 "source_properties=device.description=VirtualMic"},
        options);

    ChildProcess::Options query;
    query.env = {{"PULSE_SERVER", _address}};
    query.stdoutFile = "/dev/null";
    query.stderrFile = "/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        if (ChildProcess({"pactl", "info"}, query).wait(10000) == 0) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline || _server->wait(0)) {
            _server.reset();
            throw std::runtime_error("PulseAudio did not start; see " + _folder + "/pulse.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("PULSE_SERVER", _address.c_str(), 1);
}

PulseServer::~PulseServer() {
    if (_server) {
        _server->stop(SIGTERM, 5000);
        _server.reset();
    }
    if (_hadServer) {
        ::setenv("PULSE_SERVER", _oldServer.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

std::unique_ptr<ChildProcess> PulseServer::playTo(const std::string& sink, const std::string& wav) const {
    ChildProcess::Options options;
    options.env = {{"PULSE_SERVER", _address}};
    return std::make_unique<ChildProcess>(std::vector<std::string>{"paplay", "-d", sink, "--latency-msec=20", wav},
                                          options);
}

std::unique_ptr<ChildProcess> PulseServer::playToSystemSound(const std::string& wav) const {
    return playTo(kSystemSoundSink, wav);
}

std::unique_ptr<ChildProcess> PulseServer::playToMicrophone(const std::string& wav) const {
    return playTo(kMicrophoneFeedSink, wav);
}

int PulseServer::pactl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.env = {{"PULSE_SERVER", _address}};
    options.stdoutFile = "/dev/null";
    return ChildProcess(argv, options).wait(20000).value_or(-1);
}

bool PulseServer::addDescribedMicrophone(const std::string& name, const std::string& description,
                                         bool makeDefault) const {
    if (pactl({"load-module", "module-remap-source", std::string("master=") + kMicrophoneFeedSink + ".monitor",
               "source_name=" + name, "source_properties=\"device.description='" + description + "'\""}) != 0) {
        return false;
    }
    return !makeDefault || pactl({"set-default-source", name}) == 0;
}

void PulseServer::WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(dataBytes));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void PulseServer::addMicrophone(const std::string& name, int rate, int channels) const {
    const std::string feed = name + "sink";
    const std::string sampleOptions = "rate=" + std::to_string(rate) + " channels=" + std::to_string(channels);
    if (pactl({"load-module", "module-null-sink", "sink_name=" + feed, sampleOptions,
               "sink_properties=device.description=" + feed}) != 0 ||
        pactl({"load-module", "module-remap-source", "master=" + feed + ".monitor", "source_name=" + name,
               sampleOptions, "source_properties=device.description=" + name}) != 0 ||
        pactl({"set-default-source", name}) != 0) {
        throw std::runtime_error("PulseAudio refused the microphone " + name);
    }
}

namespace {

constexpr uint32_t kRecordRate = 48000;

// A low-latency record stream, so that the source runs promptly.
pa_simple* openRecord(const std::string& server, const std::string& source) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRecordRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = kRecordRate * 2 / 100;
    int error = 0;
    return pa_simple_new(server.c_str(), "test", PA_STREAM_RECORD, source.c_str(), "record", &format, nullptr, &attr,
                         &error);
}

}  // namespace

std::vector<std::vector<int16_t>> PulseServer::record(const std::vector<std::string>& sources, double seconds) const {
    std::vector<std::unique_ptr<pa_simple, void (*)(pa_simple*)>> streams;
    for (const std::string& source : sources) {
        streams.emplace_back(openRecord(_address, source), &pa_simple_free);
        if (!streams.back()) {
            throw std::runtime_error("cannot record " + source);
        }
    }
    std::vector<std::vector<int16_t>> recorded(sources.size(), std::vector<int16_t>(size_t(kRecordRate * seconds)));
    // Each stream read in 10 ms pieces in turn, so that none overflows while another waits.
    const size_t piece = kRecordRate / 100;
    for (size_t at = 0; at < recorded[0].size(); at += piece) {
        for (size_t i = 0; i < streams.size(); ++i) {
            const size_t n = std::min(piece, recorded[i].size() - at);
            int error = 0;
            if (pa_simple_read(streams[i].get(), &recorded[i][at], n * sizeof(int16_t), &error) < 0) {
                throw std::runtime_error("cannot record " + sources[i]);
            }
        }
    }
    return recorded;
}

double PulseServer::level(const std::string& source, double seconds) const {
    std::vector<int16_t> samples;
    try {
        samples = record({source}, seconds).front();
    } catch (const std::runtime_error&) {
        return -1;
    }
    if (samples.empty()) {
        return -1;
    }
    double sum = 0;
    for (const int16_t s : samples) {
        sum += double(s) * s;
    }
    return std::sqrt(sum / double(samples.size())) / 32768.0;
}

void PulseServer::WriteTone(const std::string& path, double hz, double seconds, int rate, int channels) {
    ChildProcess sox({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path,
                      "synth", std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.5"});
    if (sox.wait(60000) != 0) {
        throw std::runtime_error("sox could not write " + path);
    }
}

}  // namespace lumo::test
