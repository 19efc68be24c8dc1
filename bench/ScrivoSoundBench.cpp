// Scrivo's sound path against `ffmpeg -filter_complex amix` on the same input: five
// minutes of a 48 kHz stereo microphone and a 44.1 kHz stereo computer sound, each
// resampled to 16 kHz mono and mixed by amix. Scrivo's side runs the sound sources'
// queues, their chunked conversion and the mixer in this process, block by block as
// a recording does (capture excluded); ffmpeg runs as a child on the same samples in
// WAV files. Both give CPU seconds per second of sound.
// Run by hand: build/bench/scrivo_sound_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "recorder/audio/AudioMixer.h"
#include "recorder/audio/CAudioRecordT.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"

namespace {

constexpr int kSeconds = 300;

struct Input {
    int rate;
    std::filesystem::path wav;
    std::vector<int16_t> pcm;  // the same samples, interleaved stereo
};

std::filesystem::path workFolder;
Input microphone{48000, {}, {}};
Input computer{44100, {}, {}};
std::map<std::string, double> cpuPerSecond;

// Runs a program to its end; its CPU seconds (user and system).
double runForCpu(const std::vector<std::string>& argv) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    lumo::test::ChildProcess::Options quiet;
    quiet.stdoutFile = "/dev/null";
    lumo::test::ChildProcess(argv, quiet).wait(600000);
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

// A tone written by sox twice: as WAV for ffmpeg and as raw samples for Scrivo.
void makeInput(Input& input, const char* name, int hz) {
    input.wav = workFolder / (std::string(name) + ".wav");
    const auto raw = workFolder / (std::string(name) + ".raw");
    for (const auto& file : {input.wav, raw}) {
        runForCpu({"sox", "-n", "-r", std::to_string(input.rate), "-c", "2", "-b", "16", "-e", "signed-integer",
                   file.string(), "synth", std::to_string(kSeconds), "sine", std::to_string(hz), "vol", "0.5"});
    }
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    input.pcm.resize(bytes.size() / 2);
    std::memcpy(input.pcm.data(), bytes.data(), input.pcm.size() * 2);
}

lumo::audio::CaptureFormat stereoMixFormat(int rate) {
    lumo::audio::CaptureFormat f;
    f.formatTag = lumo::audio::CaptureFormat::kExtensible;
    f.channels = 2;
    f.samplesPerSec = uint32_t(rate);
    f.bitsPerSample = 32;
    f.blockAlign = 8;
    f.avgBytesPerSec = uint32_t(rate) * 8;
    f.cbSize = lumo::audio::CaptureFormat::kExtensionBytes;
    f.validBitsPerSample = 32;
    f.channelMask = 0x3;
    f.subFormat = lumo::audio::CaptureFormat::kIeeeFloat;
    return f;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the recording thread does with the two sources, in 10 ms packets.
void BM_ScrivoResampleAndMix(benchmark::State& state) {
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        scrivo::CAudioRecordT<1> mic;
        scrivo::CAudioRecordT<0> system;
        lumo::audio::CaptureFormat micFormat = stereoMixFormat(microphone.rate);
        lumo::audio::CaptureFormat systemFormat = stereoMixFormat(computer.rate);
        mic.OnCaptureFormat(&micFormat);
        system.OnCaptureFormat(&systemFormat);
        scrivo::AudioMixer mixer;
        mixer.initFilters("[in0][in1]amix=inputs=2[out]");
        uint8_t micBlock[scrivo::kAudioBlockBytes], systemBlock[scrivo::kAudioBlockBytes],
            mixed[scrivo::kAudioBlockBytes];
        const size_t micPacket = size_t(microphone.rate / 100 * 2), systemPacket = size_t(computer.rate / 100 * 2);
        int blocks = 0;
        for (size_t packet = 0; packet < size_t(kSeconds) * 100; ++packet) {
            mic.OnCaptureData(reinterpret_cast<const uint8_t*>(&microphone.pcm[packet * micPacket]),
                              int(micPacket * 2));
            system.OnCaptureData(reinterpret_cast<const uint8_t*>(&computer.pcm[packet * systemPacket]),
                                 int(systemPacket * 2));
            mic.resampleChunk();
            system.resampleChunk();
            int got0 = 0, got1 = 0;
            if (mic.isCanFetch() && system.isCanFetch()) {
                mic.FetchData(micBlock, scrivo::kAudioBlockBytes, &got0);
                system.FetchData(systemBlock, scrivo::kAudioBlockBytes, &got1);
                if (mixer.mix(micBlock, systemBlock, scrivo::kAudioBlockBytes / 2, mixed, nullptr) == 0) {
                    ++blocks;
                }
            }
        }
        benchmark::DoNotOptimize(mixed);
        cpuPerSecond["scrivo"] = (processCpuSeconds() - cpuStart) / kSeconds;
        state.counters["blocks"] = blocks;
        state.counters["cpu_s_per_s"] = cpuPerSecond["scrivo"];
    }
}

void BM_FfmpegAmix(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu = runForCpu({"ffmpeg", "-nostdin", "-v", "error", "-i", microphone.wav.string(), "-i",
                                      computer.wav.string(), "-filter_complex",
                                      "[0:a]aresample=16000,aformat=sample_fmts=s16:channel_layouts=mono[a];"
                                      "[1:a]aresample=16000,aformat=sample_fmts=s16:channel_layouts=mono[b];"
                                      "[a][b]amix=inputs=2[out]",
                                      "-map", "[out]", "-f", "null", "-"});
        cpuPerSecond["ffmpeg"] = cpu / kSeconds;
        state.counters["cpu_s_per_s"] = cpuPerSecond["ffmpeg"];
    }
}

BENCHMARK(BM_ScrivoResampleAndMix)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegAmix)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("scrivo-sound-bench");
    workFolder = root.path().string();
    makeInput(microphone, "microphone", 1000);
    makeInput(computer, "computer", 440);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCPU seconds per second of sound (%d s of 48 kHz + 44.1 kHz stereo to 16 kHz mono, mixed)\n",
                kSeconds);
    std::printf("  Scrivo  %.6f\n  ffmpeg  %.6f\n", cpuPerSecond["scrivo"], cpuPerSecond["ffmpeg"]);
    if (cpuPerSecond["ffmpeg"] > 0) {
        std::printf("  ratio   %.2f\n", cpuPerSecond["scrivo"] / cpuPerSecond["ffmpeg"]);
    }
    return 0;
}
