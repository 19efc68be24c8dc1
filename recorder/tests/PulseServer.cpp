#include "recorder/tests/PulseServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "recorder/tests/XvfbDisplay.h"

extern char** environ;

namespace scrivo::test {

PulseServer::PulseServer(const std::filesystem::path& folder) : folder_(folder) {
    const std::string socket = (folder_ / "pulse.sock").string();
    int status = 0;
    const std::string out = capture({"pulseaudio", "--daemonize=yes", "--system=false", "-n", "--exit-idle-time=-1",
                                     "--log-target=file:" + (folder_ / "pulse.log").string(),
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                     "--load=module-null-sink sink_name=rec",
                                     "--load=module-null-sink sink_name=micsink",
                                     "--load=module-remap-source master=micsink.monitor source_name=mic"},
                                    &status);
    if (status != 0) {
        throw std::runtime_error("pulseaudio did not start: " + out);
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    for (int i = 0; i < 100; ++i) {
        int rc = 0;
        capture({"pactl", "info"}, &rc);
        if (rc == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The daemon writes its pid into the runtime folder it was started with.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::ifstream pidFile(std::filesystem::path(runtime ? runtime : "") / "pulse" / "pid");
    pidFile >> server_;
}

PulseServer::~PulseServer() {
    for (pid_t pid : {feeder_, server_}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
        }
    }
    if (feeder_ > 0) {
        waitpid(feeder_, nullptr, 0);
    }
    unsetenv("PULSE_SERVER");
}

void PulseServer::feedMicrophone(int hz, int seconds) {
    const std::string wav = (folder_ / "tone.wav").string();
    int status = 0;
    capture({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
             std::to_string(hz), "vol", "0.5"},
            &status);
    if (status != 0) {
        throw std::runtime_error("sox failed");
    }
    std::vector<std::string> args = {"paplay", "-d", "micsink", "--latency-msec=20", wav};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&feeder_, "paplay", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("paplay failed");
    }
}

}  // namespace scrivo::test
