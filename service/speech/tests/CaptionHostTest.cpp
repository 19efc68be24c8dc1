// The captions from outside, through caption_host (service/testdrivers/caption_host): a private
// PulseAudio feeds the microphone and the computer's sound, webclient_peer
// plays the service's own port and the web-page client's, window_peer the
// audio-wave display "sondrel".
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "service/speech/RecognizerAudio.h"
#include "service/speech/tests/CaptionHostFixture.h"
#include "tests/peers/JsonEventChild.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lumo::test::BinDir;
using lumo::test::ChildProcess;
using lumo::test::JsonEventChild;
using lumo::test::PulseServer;
using lumo::test::TestRoot;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;

constexpr int kRate = 16000;

std::vector<std::int16_t> Square(double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 40) % 2 ? 32767 : -32768;
    return samples;
}

// Something like speech: noise that is never digital silence.
std::vector<std::int16_t> Noise(double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-8000, 8000);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (auto& sample : samples) sample = static_cast<std::int16_t>(value(random));
    return samples;
}

std::vector<std::int16_t> Silence(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * kRate), 0);
}

std::vector<std::int16_t> Join(std::initializer_list<std::vector<std::int16_t>> parts) {
    std::vector<std::int16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CaptionHostTest : public lumo::test::CaptionHostFixture {
protected:
    void StartHost(const std::string& config = "{}") {
        CaptionHostFixture::StartHost(config, {"--tap", (folder / "tap.raw").string()});
    }

    Json::Value Status() {
        host->send(Command("status"));
        return host->waitEvent("status");
    }

    std::unique_ptr<ChildProcess> Play(const std::string& name, const std::vector<std::int16_t>& samples,
                                       bool systemSound = false) {
        const std::string wav = (TestRoot() / name).string();
        PulseServer::WriteWav(wav, samples);
        return systemSound ? pulse.playToSystemSound(wav) : pulse.playToMicrophone(wav);
    }

    // Waits until the tap has seen sound (the null sink starts late).
    bool WaitForBlocks() {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            if (Status()["blocks"].asInt64() > 0) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
};

TEST_F(CaptionHostTest, TheMakersMicrophoneIsMissedOnlyWhenAnotherIsTheDefault) {
    ASSERT_TRUE(pulse.addDescribedMicrophone("qorvane", "Qorvane USB Mic", false));
    ASSERT_TRUE(pulse.addDescribedMicrophone("generic", "Generic Mic", false));
    StartHost();
    struct Case {
        const char* name;
        const char* defaultSource;
        int stopAfterMs;  // 0: runs on
        bool warned;
    } const cases[] = {
        {"another microphone is the default", "generic", 0, true},
        {"the maker's microphone is the default", "qorvane", 0, false},
        {"a stop within the first wait", "generic", 2000, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pulse.pactl({"set-default-source", c.defaultSource}), 0) << c.name;
        Json::Value start = Command("mic-start");
        start["micConnected"] = true;
        ASSERT_EQ(Run(start)["result"], -1) << c.name;  // no engine
        Run("enable");
        const auto enabled = Clock::now();
        if (c.stopAfterMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.stopAfterMs));
            Run("stop");
        }
        const auto warning = own.nextWith("notQorvane", c.warned ? 9000 : 7000);
        if (c.warned) {
            ASSERT_TRUE(warning) << c.name;
            EXPECT_EQ(warning->text, R"({"data":{"type":"isNotQorvane"},"id":60001,"req":"notQorvane"})");
            EXPECT_GE(warning->at - enabled, 4500ms) << c.name;
        } else {
            EXPECT_FALSE(warning) << c.name << ": " << warning->text;
        }
        if (c.stopAfterMs == 0) Run("stop");
    }
}

TEST_F(CaptionHostTest, SpeechAndSilenceReachTheDisplayAndASlowDisplayCostsNoBlock) {
    StartHost(R"({"UPLOAD_CONFIG":{"minVolumValue":30}})");
    for (const int replyDelayMs : {0, 2000}) {
        ChildProcess::Options options;
        options.pipeStdout = true;
        ChildProcess display(
            {(BinDir() / "window_peer").string(), "--title", "sondrel", "--reply-delay", std::to_string(replyDelayMs)},
            options);
        ASSERT_EQ(display.readLine(10000).rfind("ready", 0), 0u);

        const auto feed = Play("speech.wav", Join({Square(6), Silence(3)}));
        ASSERT_TRUE(pulse.waitHeard(PulseServer::kMicrophoneSource));  // the null sink's first blocks come late
        ASSERT_EQ(Run("mic-start")["result"], -1);
        Run("enable");
        ASSERT_TRUE(WaitForBlocks());
        const auto t0 = Clock::now();
        const long long blocks0 = Status()["blocks"].asInt64();

        // "91" from the 11th block on, about every 51 blocks (2.04 s), then "90".
        std::vector<std::pair<std::string, Clock::time_point>> notices;
        std::string line;
        while (display.readLine(line, 8000)) {
            notices.emplace_back(line, Clock::now());
            if (line == "copydata 0 90") break;
        }
        const long long blocks1 = Status()["blocks"].asInt64();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        ASSERT_GE(notices.size(), 3u) << "reply delay " << replyDelayMs;
        EXPECT_EQ(notices.back().first, "copydata 0 90");
        for (std::size_t i = 0; i + 1 < notices.size(); ++i) {
            EXPECT_EQ(notices[i].first, "copydata 0 91") << i;
        }
        if (replyDelayMs == 0) {
            const double gap = std::chrono::duration<double>(notices[1].second - notices[0].second).count();
            EXPECT_NEAR(gap, 2.04, 0.4);
        }
        // 25 blocks a second whatever the display does.
        EXPECT_NEAR(static_cast<double>(blocks1 - blocks0) / seconds, 25.0, 2.0) << "reply delay " << replyDelayMs;
        Run("stop");
    }
}

TEST_F(CaptionHostTest, TheSinkGetsTheSoundBlocksInCaptureOrderInEvenFramesOfAtMost1280Bytes) {
    StartHost();
    const auto feed = Play("speech.wav", Join({Noise(4, 1), Silence(2), Noise(4, 2)}));
    std::this_thread::sleep_for(1500ms);
    Json::Value sink = Command("sink");
    sink["file"] = (folder / "sink.raw").string();
    Run(sink);
    ASSERT_EQ(Run("mic-start")["result"], 1);  // the sink counts as the cloud engine
    Run("enable");
    ASSERT_EQ(feed->wait(30000), 0);
    // Digital silence after the feed: the queue drains.
    std::this_thread::sleep_for(1s);
    Run("stop");

    const std::string tap = ReadFile(folder / "tap.raw");
    ASSERT_EQ(tap.size() % 1280, 0u);
    std::string expected;
    std::size_t silentBlocks = 0;
    for (std::size_t at = 0; at < tap.size(); at += 1280) {
        if (RecognizerAudio::IsSilentBlock(tap.data() + at, 1280)) {
            ++silentBlocks;
        } else {
            expected.append(tap, at, 1280);
        }
    }
    EXPECT_GT(silentBlocks, 40u) << "the gap of two seconds";
    EXPECT_GT(expected.size(), 6u * 32000) << "most of eight seconds of sound (the null sink starts late)";
    const std::string sent = ReadFile(folder / "sink.raw");
    EXPECT_EQ(sent.size(), expected.size());
    EXPECT_TRUE(sent == expected) << "the sink holds other bytes than the sound blocks";
    const Json::Value status = Status();
    EXPECT_GT(status["frames"].asInt64(), 0);
    EXPECT_EQ(status["oddFrames"].asInt64(), 0);
    EXPECT_LE(status["maxFrame"].asInt64(), 1280);
}

TEST_F(CaptionHostTest, TokensAndEngineChoicesAreToldToTheClient) {
    StartHost();
    struct Case {
        int kind;
        const char* token;
        std::vector<std::string> notices;
    } const cases[] = {
        {2,
         "tokA",
         {R"({"data":{"token":"tokA"},"id":60001,"req":"CenterToken"})",
          R"({"data":{"status":1},"id":60001,"req":"CenterNetStatus"})"}},
        {0,
         "tokB",
         {R"({"data":{"status":1},"id":60001,"req":"LocalNetStatus"})",
          R"({"data":{"token":"tokB"},"id":60001,"req":"CenterToken"})"}},
    };
    for (const Case& c : cases) {
        Json::Value post = Command("post");
        post["message"] = 4032;
        post["kind"] = c.kind;
        post["token"] = c.token;
        EXPECT_EQ(Run(post)["result"], true);
        for (const std::string& notice : c.notices) {
            const auto got = client.next(5000);
            ASSERT_TRUE(got) << c.kind;
            EXPECT_EQ(*got, notice);
        }
    }
    Json::Value tell = Command("tell-engine");
    tell["kind"] = -1;
    Run(tell);
    const std::string told = R"({"data":{"type":-1},"id":60001,"req":"EngineType"})";
    for (UdpPeer* peer : {&client, &own}) {
        EXPECT_EQ(peer->next(5000).value_or(""), told);
        EXPECT_FALSE(peer->next(500)) << "told once";
    }
}

TEST_F(CaptionHostTest, TheComputersSoundComesAt32000BytesASecond) {
    StartHost();
    const auto tone = Play("tone.wav", Square(12), true);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Run("sys-start")["result"], -1);
    Run("enable");
    ASSERT_TRUE(WaitForBlocks());
    const long long before = Status()["bytes"].asInt64();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(5s);
    const long long after = Status()["bytes"].asInt64();
    const double rate = static_cast<double>(after - before) / std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_NEAR(rate, 32000, 1600);
    Run("stop");
}

TEST_F(CaptionHostTest, WithoutAnEngineTheRestartRequestsAreFewAndNoEmptyCaptionGoesOut) {
    StartHost();
    const auto feed = Play("speech.wav", Noise(12, 3));
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(Run("mic-start")["result"], -1);
    Run("enable");
    const auto codes = host->collect([](const Json::Value& e) { return e["event"] == "result"; }, 6s);
    std::size_t restarts = 0;
    for (const Json::Value& code : codes) {
        if (code["code"] == 10) ++restarts;
    }
    EXPECT_GE(restarts, 1u);
    EXPECT_LE(restarts, 7u) << "at most one a second";
    EXPECT_FALSE(client.nextWith("\"msc\"", 500));
    Run("stop");
}

// The audio round-trip source (type 3): Start alone starts nothing; once enabled the
// microphone is captured through Sonvik, its blocks reach the recognizer and the
// microphone is heard on the default sink; stop silences it again.
TEST_F(CaptionHostTest, TheRoundTripSourceRunsOnlyOnceEnabledAndPlaysTheMicrophone) {
    pulse.addMicrophone("mic48", 48000, 2);
    const std::string tone = (TestRoot() / "tone48.wav").string();
    PulseServer::WriteTone(tone, 440, 60);
    const auto feed = pulse.playTo("mic48sink", tone);
    const auto heard = [&] { return pulse.level(PulseServer::kSystemSoundMonitor, 0.3) > 0.2; };
    StartHost();

    // The source refuses to start while disabled: the recognizer reports the source's failure.
    EXPECT_EQ(Run("delay-start")["result"], -2);
    EXPECT_LT(pulse.level(PulseServer::kSystemSoundMonitor, 1.0), 0.01) << "nothing plays before enabling";
    EXPECT_EQ(Status()["blocks"].asInt64(), 0);

    Run("enable");
    ASSERT_TRUE(WaitForBlocks());
    EXPECT_TRUE(WaitUntil(heard, 20s, 0ms)) << "the microphone is played back on the default sink";
    EXPECT_EQ(Status()["bytes"].asInt64() % 4, 0) << "whole 16-bit stereo frames";

    Run("stop");
    EXPECT_TRUE(WaitUntil([&] { return pulse.level(PulseServer::kSystemSoundMonitor, 0.3) < 0.01; }, 20s, 0ms));
}

}  // namespace
