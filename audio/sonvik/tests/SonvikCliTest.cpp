// sonvik_cli, from outside: the format it reports and the WAV file of a kept capture,
// whose data is exactly what the callback was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using lumo::test::PulseServer;

std::string cli() { return (lumo::test::BinDir() / "sonvik_cli").string(); }

uint32_t le32(const std::vector<char>& file, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &file[at], 4);
    return v;
}

// The numbers after `word` on its line of the output.
std::vector<long long> numbersAfter(const std::string& output, const std::string& word) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(word + " ", 0) == 0) {
            std::istringstream numbers(line.substr(word.size()));
            std::vector<long long> out;
            for (long long n; numbers >> n;) {
                out.push_back(n);
            }
            return out;
        }
    }
    return {};
}

TEST(SonvikCli, InfoPrintsTheDefaultSourceFormat) {
    PulseServer pulse;
    pulse.addMicrophone("mic48", 48000, 2);
    int exitCode = -1;
    const std::string output = lumo::test::CommandOutput({cli(), "info"}, &exitCode, 30000);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("info 48000 2 16\n"), std::string::npos) << output;
}

TEST(SonvikCli, KeptCaptureIsSavedAsWaveOfTheDeliveredBytes) {
    PulseServer pulse;
    pulse.addMicrophone("mic48", 48000, 2);
    const std::string toneFile = (lumo::test::TestRoot() / "tone.wav").string();
    PulseServer::WriteTone(toneFile, 440, 8);
    const auto feeding = pulse.playTo("mic48sink", toneFile);
    // The tone is at half scale: about 0.35 as a root mean square.
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return pulse.level("mic48", 0.2) > 0.2; }, std::chrono::seconds(10)));
    const std::string wav = (lumo::test::TestRoot() / "kept.wav").string();

    int exitCode = -1;
    const std::string output =
        lumo::test::CommandOutput({cli(), "capture", "--keep", "--secs", "3", "--save", wav}, &exitCode, 60000);
    ASSERT_EQ(exitCode, 0) << output;
    const std::vector<long long> callback = numbersAfter(output, "callback");
    ASSERT_EQ(callback.size(), 2u) << output;
    const long long delivered = callback[0];
    // About three seconds of 48 kHz stereo 16-bit.
    EXPECT_GT(delivered, 192000 * 2) << output;
    EXPECT_EQ(delivered % 4, 0) << output;

    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(file.size(), 68u);
    EXPECT_EQ(std::string(&file[0], 4), "RIFF");
    EXPECT_EQ(le32(file, 16), 40u);  // the extensible format
    EXPECT_EQ(le32(file, 4), 40 + uint64_t(delivered) + 20);
    EXPECT_EQ(std::string(&file[60], 4), "data");
    EXPECT_EQ(le32(file, 64), uint64_t(delivered));
    EXPECT_EQ(file.size(), 68 + size_t(delivered));

    const lumo::test::MediaInfo media = lumo::test::Probe(wav);
    const lumo::test::StreamInfo* audio = media.find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, "pcm_s16le");
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // The tone itself, not silence: half scale, most of the file.
    const std::vector<int16_t> sound = lumo::test::DecodeSound(wav, 48000);
    const auto loud = std::count_if(sound.begin(), sound.end(), [](int16_t s) { return std::abs(s) > 8000; });
    EXPECT_GT(double(loud) / double(sound.size()), 0.4);
}

TEST(SonvikCli, NoRecordingDeviceIsAFailedCapture) {
    PulseServer pulse;
    ASSERT_EQ(pulse.pactl({"unload-module", "module-remap-source"}), 0);
    ASSERT_EQ(pulse.pactl({"unload-module", "module-null-sink"}), 0);
    int exitCode = -1;
    const std::string output = lumo::test::CommandOutput({cli(), "capture", "--play", "--secs", "0"}, &exitCode, 30000);
    EXPECT_EQ(exitCode, 2) << output;
    EXPECT_NE(output.find("capture 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("info 0 0 0\n"), std::string::npos) << output;
}

TEST(SonvikLibrary, ExportsExactlyItsSixFunctions) {
    int exitCode = -1;
    const std::string symbols = lumo::test::CommandOutput(
        {"nm", "-D", "--defined-only", (lumo::test::BinDir() / "libSonvik.so").string()}, &exitCode);
    ASSERT_EQ(exitCode, 0) << symbols;
    std::vector<std::string> names;
    std::istringstream lines(symbols);
    for (std::string address, type, name; lines >> address >> type >> name;) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"audio_get_info", "audio_save_capture_audio", "audio_start_capture",
                                               "audio_start_play", "audio_stop_capture", "audio_stop_play"}));
}

}  // namespace
