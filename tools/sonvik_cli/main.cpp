// sonvik_cli: drives Sonvik from the command line and prints what its callback got.
//
//   sonvik_cli info
//       starts a capture, prints "info RATE CHANNELS BITS" (audio_get_info) and stops.
//   sonvik_cli capture [--keep] [--secs N] [--save FILE] [--play]
//       captures for N seconds (3 by default), with live playback when --play is given,
//       saves the kept audio to FILE when --save is given, and prints
//       "capture 1|0", "play 1|0", "info RATE CHANNELS BITS" and "callback BYTES PACKETS".
//
// Exit codes: 0 done, 1 usage, 2 the capture did not start, 3 the playback did not start.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/sonvik/Sonvik.h"

namespace {

std::atomic<unsigned long long> g_bytes{0};
std::atomic<unsigned long long> g_packets{0};

void countPacket(unsigned char*, int length) {
    g_bytes += static_cast<unsigned long long>(length);
    ++g_packets;
}

void printInfo() {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    audio_get_info(&rate, &channels, &bits);
    std::printf("info %d %d %d\n", rate, channels, bits);
}

int usage() {
    std::fprintf(stderr,
                 "usage: sonvik_cli info\n"
                 "       sonvik_cli capture [--keep] [--secs N] [--save FILE] [--play]\n");
    return 1;
}

int info() {
    const bool started = audio_start_capture(nullptr, false);
    printInfo();
    audio_stop_capture();
    return started ? 0 : 2;
}

int capture(int argc, char** argv) {
    bool keep = false;
    bool play = false;
    double seconds = 3;
    std::string save;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if (arg == "--play") {
            play = true;
        } else if (arg == "--secs" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--save" && i + 1 < argc) {
            save = argv[++i];
        } else {
            return usage();
        }
    }
    const bool captured = audio_start_capture(&countPacket, keep);
    std::printf("capture %d\n", captured ? 1 : 0);
    const bool played = captured && play && audio_start_play(0);
    if (play) {
        std::printf("play %d\n", played ? 1 : 0);
    }
    std::fflush(stdout);
    if (captured) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    if (!save.empty()) {
        // Ends the capture thread first, so the count below is what the file holds.
        audio_save_capture_audio(save.c_str());
    }
    if (played) {
        audio_stop_play();
    }
    audio_stop_capture();
    printInfo();
    std::printf("callback %llu %llu\n", g_bytes.load(), g_packets.load());
    if (!captured) {
        return 2;
    }
    return play && !played ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "info" && argc == 2) {
        return info();
    }
    if (command == "capture") {
        return capture(argc, argv);
    }
    return usage();
}
