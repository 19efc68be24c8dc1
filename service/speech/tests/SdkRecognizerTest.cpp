// The recognizer over the speech SDK from outside: caption_host loads the
// scriptable stand-in libqorvrecSDK.so beside it, a private PulseAudio feeds
// the microphone, webclient_peer plays the web-page client.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "service/speech/tests/CaptionHostFixture.h"
#include "tests/peers/JsonEventChild.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumo::test::BinDir;
using lumo::test::ChildProcess;
using lumo::test::JsonEventChild;
using lumo::test::PulseServer;
using lumo::test::TestRoot;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;

// One call the SDK logged.
struct Call {
    std::string line;
    std::string name;
    bool onCallback = false;
    long long ms = 0;
};

class SdkRecognizerTest : public lumo::test::CaptionHostFixture {
protected:
    void StartHost(const std::string& script, const std::string& config = "{}") {
        fs::create_directories(folder);
        std::ofstream(folder / "qorvrecSDK.script") << script;
        ChildProcess::Options options;
        options.workingDir = folder;
        options.env["LUMO_QORVREC_FOLDER"] = folder.string();
        CaptionHostFixture::StartHost(config, {}, options);
    }

    std::vector<Call> Calls() const {
        std::vector<Call> calls;
        std::ifstream in(folder / "qorvrecSDK.log");
        std::string line;
        static const std::regex pattern(R"(^(\w+).*?( on-callback)? t=(\d+)$)");
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_match(line, match, pattern)) continue;
            calls.push_back({line, match[1], match[2].matched, std::stoll(match[3])});
        }
        return calls;
    }
    int Count(const std::string& name) const {
        int count = 0;
        for (const Call& call : Calls()) count += call.name == name;
        return count;
    }

    void PlayNoise(double seconds) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> value(-8000, 8000);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 16000));
        for (auto& sample : samples) sample = static_cast<std::int16_t>(value(random));
        const std::string wav = (TestRoot() / "noise.wav").string();
        PulseServer::WriteWav(wav, samples);
        player = pulse.playToMicrophone(wav);
    }

    std::unique_ptr<ChildProcess> player;
};

TEST_F(SdkRecognizerTest, ResultsBecomeCaptionsAndSilenceStaysOffTheSdk) {
    StartHost("session\nid sess-1\nwait 6400\nresult 你好\n", R"({"VELMARO_CONFIG":{"SdkRawCopy":1}})");
    ASSERT_EQ(Run("sdk-init")["result"], 0);
    ASSERT_EQ(Run("sdk-start")["result"], 0);
    // The microphone is silent: the blocks reach the raw copy, not the SDK.
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(folder / "rec.pcm") && fs::file_size(folder / "rec.pcm") > 12800; }, 20s));
    EXPECT_EQ(Count("putRecordData"), 0);
    PlayNoise(10);
    const auto caption = client.nextWith("你好", 20000);
    ASSERT_TRUE(caption);
    EXPECT_NE(caption->text.find(R"("req":"msc")"), std::string::npos) << caption->text;
    Run("sdk-stop");
    const std::vector<Call> calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "initialize");
    EXPECT_EQ(calls[1].line.rfind("sessionBegin q7Rm2K Vn4Xc8Lp2W secret:32 ist edu", 0), 0u) << calls[1].line;
    EXPECT_EQ(Count("sessionEnd"), 1);
    for (const Call& call : calls) EXPECT_FALSE(call.onCallback) << call.line;
}

TEST_F(SdkRecognizerTest, AnSdkErrorBeginsASessionAgainOffTheSdksThread) {
    struct Case {
        int code;
        bool restarted;
        bool reinitialized;
    } const cases[] = {
        {10132, true, true},
        {10200, true, false},
        {30000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fs::remove_all(folder);
        StartHost("session\nwait 1280\nfinish " + std::to_string(c.code) + "\nsession\n");
        ASSERT_EQ(Run("sdk-init")["result"], 0);
        PlayNoise(12);
        ASSERT_EQ(Run("sdk-start")["result"], 0);
        if (c.restarted) {
            ASSERT_TRUE(WaitUntil([&] { return Count("sessionBegin") == 2; }, 30s));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return Count("sessionEnd") == 1; }, 30s));
            std::this_thread::sleep_for(4s);  // longer than the pause before a new session
            EXPECT_EQ(Count("sessionBegin"), 1);
        }
        Run("sdk-stop");
        host.reset();
        player.reset();
        const std::vector<Call> calls = Calls();
        std::vector<std::string> order;
        long long ended = 0;
        long long begun = 0;
        for (const Call& call : calls) {
            if (call.name == "putRecordData") continue;
            order.push_back(call.name + (call.onCallback ? "@sdk" : ""));
            if (call.name == "sessionEnd" && ended == 0) ended = call.ms;
            if (call.name == "sessionBegin") begun = call.ms;
        }
        std::vector<std::string> expected = {"initialize", "sessionBegin", "sessionEnd@sdk"};
        if (c.reinitialized) expected.insert(expected.end(), {"destroy", "initialize"});
        if (c.restarted) expected.push_back("sessionBegin");
        expected.push_back("sessionEnd");
        EXPECT_EQ(order, expected);
        if (c.restarted) {
            EXPECT_GE(begun - ended, 1900) << "the new session waits its pause";
        }
    }
}

TEST_F(SdkRecognizerTest, WithoutTheLibraryTheRecognizerFailsAndTheHostRunsOn) {
    fs::create_directories(folder);
    // A host copy in a folder of its own: no libqorvrecSDK.so beside it.
    const fs::path alone = TestRoot() / "alone";
    fs::create_directories(alone);
    fs::copy_file(BinDir() / "caption_host", alone / "caption_host");
    std::ofstream(folder / "Velmaro.json") << "{}";
    ChildProcess::Options options;
    options.pipeStdin = true;
    options.pipeStdout = true;
    options.env["LD_LIBRARY_PATH"] = BinDir().string();
    host = std::make_unique<JsonEventChild>(
        std::vector<std::string>{(alone / "caption_host").string(), "--port", std::to_string(own.port()),
                                 "--client-port", std::to_string(client.port())},
        options);
    ASSERT_FALSE(host->waitEvent("ready").isNull());
    EXPECT_EQ(Run("sdk-init")["result"], -1);
    EXPECT_EQ(Run("sdk-start")["result"], -1);
    EXPECT_EQ(Run("sdk-stop")["result"], 0);
    EXPECT_FALSE(Run("status").isNull());
}

}  // namespace
