// The captions through the running service: the web-page client
// (webclient_peer, its port taught by a keep-alive) starts, restarts and
// stops them; the microphone is a private PulseAudio's; the captions' audio
// goes to the file engine that "CaptionAudioSink" names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/PeeredService.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumo::test::Request;
using lumo::test::TestRoot;

std::uintmax_t SizeOf(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The text of a datagram, empty when none came.
std::string Text(const std::optional<lumo::test::UdpPeer::Datagram>& datagram) {
    return datagram ? datagram->text : "";
}

// The file grows within the time (audio reaches it).
bool Grows(const fs::path& path, std::chrono::milliseconds within) {
    const std::uintmax_t before = SizeOf(path);
    return lumo::test::WaitUntil([&] { return SizeOf(path) > before + 32000; }, within);
}

// The file stays as it is for the time (no audio reaches it).
bool Rests(const fs::path& path, std::chrono::milliseconds during) {
    const std::uintmax_t before = SizeOf(path);
    std::this_thread::sleep_for(during);
    return SizeOf(path) == before;
}

class Captions : public ::testing::Test, protected lumo::test::PeeredService {
protected:
    Captions() {
        std::vector<std::int16_t> noise(16000 * 60);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> value(-8000, 8000);
        for (auto& sample : noise) sample = static_cast<std::int16_t>(value(random));
        const std::string wav = (TestRoot() / "speech.wav").string();
        lumo::test::PulseServer::WriteWav(wav, noise);
        feed = pulse.playToMicrophone(wav);
        program.write("Velmaro.json", R"({"VELMARO_CONFIG":{"CaptionAudioSink":")" + sink.string() + R"("}})");
    }
    void TearDown() override {
        if (service) {
            EXPECT_EQ(service->stop(SIGTERM, 60000), 0);
        }
        if (HasFailure()) std::cerr << program.log();
    }

    lumo::test::PulseServer pulse;
    std::unique_ptr<lumo::test::ChildProcess> feed;
    fs::path sink = TestRoot() / "sink.raw";
};

TEST_F(Captions, TheClientStartsRestartsAndStopsThemAndALostClientStopsThem) {
    ASSERT_EQ(startService(), "") << program.log();
    // A fresh start waits for the recording before audio flows; a language
    // change restarts with audio at once.
    client.send("lumo", Request("startmsc", 31, R"({"language":1,"hotId":"37","translateType":0})"));
    // The engine is told while the start runs, before the answer.
    EXPECT_EQ(Text(client.nextWith("EngineType", 10000)), R"({"data":{"type":1},"id":60001,"req":"EngineType"})");
    EXPECT_EQ(Text(client.nextWith(R"("id":31)", 10000)), R"({"data":{"startmsc":0},"id":31,"rsp":200})");
    EXPECT_TRUE(Rests(sink, 1500ms));
    client.send("lumo", Request("restartmsc", 32, R"({"language":6})"));
    EXPECT_TRUE(Grows(sink, 10s)) << program.log();
    EXPECT_TRUE(program.waitLog("create_recorder"));

    client.send("lumo", Request("stopmsc", 33, "{}"));
    EXPECT_EQ(Text(client.nextWith(R"("id":33)", 10000)), R"({"data":{"stopmic":0},"id":33,"rsp":200})");
    EXPECT_TRUE(program.waitLog("qorv_Velmaro::closed record!"));
    EXPECT_TRUE(Rests(sink, 1500ms));
    client.send("lumo", Request("stopmsc", 34, "{}"));
    EXPECT_EQ(Text(client.nextWith(R"("id":34)", 10000)), R"({"data":{"stopmic":3},"id":34,"rsp":200})");

    // Running again when the client is lost: the service stops them itself.
    client.send("lumo", Request("startmsc", 35, R"({"language":2,"translateType":0})"));
    client.send("lumo", Request("restartmsc", 36, R"({"language":4})"));
    EXPECT_TRUE(Grows(sink, 10s)) << program.log();
    client.kill();
    ASSERT_TRUE(program.waitLog("cannot find duzori.exe restart", 20000));
    EXPECT_TRUE(program.waitLog("StopMsc end !"));
    EXPECT_TRUE(Rests(sink, 1500ms));
}

}  // namespace
