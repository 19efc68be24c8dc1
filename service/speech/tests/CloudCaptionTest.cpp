// The cloud captions from outside: caption_host (the recognizer with the
// microphone of a private PulseAudio) against the cloud speech peer on a
// plain and a TLS port, webclient_peer on the service's own port and the
// web-page client's, the DNS peer for the center engine's host name.
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "service/speech/tests/CaptionHostFixture.h"
#include "tests/peers/CloudSpeechPeer.h"
#include "tests/peers/DnsPeer.h"
#include "tests/peers/JsonEventChild.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lumo::test::BinDir;
using lumo::test::ChildProcess;
using lumo::test::CloudSpeechPeer;
using lumo::test::DnsPeer;
using lumo::test::JsonEventChild;
using lumo::test::PulseServer;
using lumo::test::TestRoot;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;
using Action = CloudSpeechPeer::Action;

const std::string kPathStart = "/ast?lang=cn&codec=pcm_s16le&bitrate=16000&authString=";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The threads of a process, and the processor time it has used (clock ticks).
std::size_t TaskCount(pid_t pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(tasks), fs::directory_iterator()));
}

long CpuTicks(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    stat = stat.substr(stat.rfind(')') + 2);
    std::istringstream fields(stat);
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    return ticks;
}

// Processor use in percent over the time.
double CpuPercent(pid_t pid, std::chrono::milliseconds over) {
    const long before = CpuTicks(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(over);
    const long used = CpuTicks(pid) - before;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return 100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = socket.address().port();
    socket.close();
    return port;
}

class CloudCaptionTest : public lumo::test::CaptionHostFixture {
protected:
    void SetUp() override {
        CloudSpeechPeer::MakeCertificates(Certificates());
        CloudSpeechPeer::MakeCertificates(Certificates() / "other", "Another CA");
    }
    // The host goes before the peer it talks to.
    void TearDown() override { host.reset(); }
    static fs::path Certificates() { return TestRoot() / "certificates"; }

    void StartPeer(int plainStatus = 0) {
        CloudSpeechPeer::Options options;
        options.plainStatus = plainStatus;
        options.certificate = Certificates() / "server.pem";
        options.key = Certificates() / "server.key";
        peer = std::make_unique<CloudSpeechPeer>(options);
    }

    // The service's settings: the peer's ports and account, the engine list.
    Json::Value Config(const std::string& range = "1") {
        Json::Value config;
        Json::Value& service = config["VELMARO_CONFIG"];
        const CloudSpeechPeer::Account account;
        service["SpeechHost"] = "127.0.0.1";
        service["SpeechPort"] = peer ? peer->plainPort() : 1;
        service["SpeechSecurePort"] = peer ? peer->securePort() : 1;
        service["SpeechAppId"] = account.appId;
        service["SpeechAccessKeyId"] = account.keyId;
        service["SpeechAccessKeySecret"] = account.secret;
        service["MuEngineEnable"] = 1;
        service["EngineRange"] = range;
        service["IgnoreVirtualMachine"] = 1;
        return config;
    }

    void StartHost(const Json::Value& config, const std::string& tz = "UTC0",
                   const fs::path& ca = Certificates() / "ca.pem", const std::map<std::string, std::string>& env = {}) {
        host.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(ca, folder / "rootcert.pem");
        ChildProcess::Options options;
        options.env = env;
        options.env["TZ"] = tz;
        options.stderrFile = (folder / "log.txt").string();
        CaptionHostFixture::StartHost(JsonEventChild::compact(config), {"--fake-streaming", "1"}, options);
    }

    Json::Value Start(int language, const std::string& hotWordId = "") {
        Json::Value start = Command("start");
        start["language"] = language;
        start["hotWordId"] = hotWordId;
        return Run(start)["result"];
    }

    std::string Log() const { return ReadFile(folder / "log.txt"); }

    std::unique_ptr<CloudSpeechPeer> peer;
};

TEST_F(CloudCaptionTest, TheRequestNamesLanguageAndHotWordAndItsSignatureVerifiesInEveryZone) {
    StartPeer();
    struct Case {
        const char* tz;
        int language;
        const char* hotWords;
        const char* path;  // the start of the path; null: no connection
        const char* end;   // how the path ends
        const char* zone;  // how the time stamp ends
    } const cases[] = {
        {"Asia/Shanghai", 0, "77,88", "/ast?lang=cn", "&hotWordId=77", "+0800"},
        {"UTC0", 0, "77,88", "/ast?lang=cn", "&hotWordId=77", "+0000"},
        {"UTC0", 0, "", "/ast?lang=cn", "", "+0000"},
        {"Asia/Shanghai", 3, "77,88", "/ast?lang=en", "", "+0800"},
        {"UTC0", 6, "77,88", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " language " + std::to_string(c.language));
        StartHost(Config(), c.tz);
        const std::size_t before = peer->upgrades().size();
        const int result = Start(c.language, c.hotWords).asInt();
        const std::vector<CloudSpeechPeer::Upgrade> upgrades = peer->upgrades();
        if (c.path == nullptr) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(upgrades.size(), before) << "no connection";
        } else {
            ASSERT_EQ(result, 1);
            ASSERT_EQ(upgrades.size(), before + 1);
            const CloudSpeechPeer::Upgrade& upgrade = upgrades.back();
            EXPECT_FALSE(upgrade.secure);
            EXPECT_EQ(upgrade.uri.rfind(std::string(c.path) + "&codec=pcm_s16le&bitrate=16000&authString=", 0), 0u)
                << upgrade.uri;
            const std::string end = c.end;
            const std::size_t auth = upgrade.uri.find("authString=");
            EXPECT_EQ(
                upgrade.uri.find('&', auth) == std::string::npos ? "" : upgrade.uri.substr(upgrade.uri.find('&', auth)),
                end);
            EXPECT_TRUE(upgrade.signatureValid) << upgrade.uri;
            EXPECT_TRUE(std::regex_match(upgrade.timeStamp,
                                         std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)" + std::string("\\") + c.zone)))
                << upgrade.timeStamp;
        }
        Run("stop");
    }
}

TEST_F(CloudCaptionTest, TextMessagesBecomeCaptionsAndPingsAreAnsweredNotShown) {
    StartPeer();
    StartHost(Config());
    ASSERT_EQ(Start(0).asInt(), 1);
    const std::string told = R"({"data":{"type":1},"id":60001,"req":"EngineType"})";
    EXPECT_EQ(client.nextWith("EngineType", 10000).value_or(UdpPeer::Datagram{}).text, told);
    EXPECT_EQ(own.nextWith("EngineType", 10000).value_or(UdpPeer::Datagram{}).text, told);
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 1; }));

    std::string twelveThousand;
    for (int i = 0; i < 12000; ++i) twelveThousand.push_back(static_cast<char>('a' + i % 26));
    peer->act({Action::kText, "r1", {}});
    peer->act({Action::kPing, "p1", {}});
    peer->act({Action::kFragments, twelveThousand, {5000}});
    peer->act({Action::kText, "r2", {}});

    std::vector<std::string> texts;
    while (texts.size() < 3) {
        const Json::Value result = host->waitEvent("result", 20s);
        ASSERT_FALSE(result.isNull()) << "captions so far: " << texts.size();
        EXPECT_EQ(result["code"], 0);
        texts.push_back(result["text"].asString());
    }
    EXPECT_EQ(texts[0], "r1");
    EXPECT_EQ(texts[1], twelveThousand);
    EXPECT_EQ(texts[2], "r2") << "the ping is no caption";
    EXPECT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) {
        const auto log = p.controlLog();
        return std::find(log.begin(), log.end(), "pong:p1") != log.end();
    }));
    EXPECT_TRUE(client.nextWith(R"("result":"r1")", 10000)) << "the caption goes on to the client";
    Run("stop");
}

TEST_F(CloudCaptionTest, StopSendsTheEndMarkerAndCloseAndLeavesNoThreadBehind) {
    StartPeer();
    StartHost(Config());
    const pid_t pid = host->process().pid();
    const std::size_t idleTasks = TaskCount(pid);
    ASSERT_EQ(Start(0).asInt(), 1);
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 1; }));
    EXPECT_GT(TaskCount(pid), idleTasks);
    Run("stop");
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.controlLog().size() >= 2; }));
    EXPECT_EQ(peer->controlLog(), (std::vector<std::string>{R"(text:{"end": true})", "close:1000"}));
    EXPECT_TRUE(WaitUntil([&] { return TaskCount(pid) <= idleTasks; }, 20s))
        << TaskCount(pid) << " threads, " << idleTasks << " before the start";
    EXPECT_LT(CpuPercent(pid, 5s), 1.0) << "idle without an engine";

    // Captions without an engine (a language the service does not take) wait
    // on their dispatcher, not in a loop.
    ASSERT_EQ(Start(6).asInt(), -1);
    EXPECT_LT(CpuPercent(pid, 5s), 10.0);
    Run("stop");
}

TEST_F(CloudCaptionTest, ARefusedPlainPortFallsBackToTheSecurePortWhoseCertificateMustVerify) {
    StartPeer(403);
    struct Case {
        const char* name;
        fs::path ca;
        int engine;
        bool plainRefused;  // nothing listens on the plain port
    } const cases[] = {
        {"the test CA", Certificates() / "ca.pem", 1, false},
        {"the plain port refused", Certificates() / "ca.pem", 1, true},
        {"another CA", Certificates() / "other" / "ca.pem", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value config = Config();
        if (c.plainRefused) config["VELMARO_CONFIG"]["SpeechPort"] = ClosedPort();
        StartHost(config, "UTC0", c.ca);
        const int sessions = peer->sessions();
        EXPECT_EQ(Start(0, "77").asInt(), c.engine);
        const std::string told =
            R"({"data":{"type":)" + std::to_string(c.engine) + R"(},"id":60001,"req":"EngineType"})";
        EXPECT_EQ(client.nextWith("EngineType", 20000).value_or(UdpPeer::Datagram{}).text, told);
        if (c.engine == 1) {
            EXPECT_EQ(peer->sessions(), sessions + 1);
            const auto upgrades = peer->upgrades();
            ASSERT_GE(upgrades.size(), 2u);
            if (!c.plainRefused) {
                EXPECT_FALSE(upgrades[upgrades.size() - 2].secure) << "plain first";
            }
            EXPECT_TRUE(upgrades.back().secure);
            EXPECT_TRUE(upgrades.back().signatureValid);
        } else {
            EXPECT_EQ(peer->sessions(), sessions) << "no session over an unverified certificate";
            const auto codes = host->collect([](const Json::Value& e) { return e["event"] == "result"; }, 4s);
            EXPECT_LE(codes.size(), 6u) << "the restart requests are few";
        }
        Run("stop");
    }
}

TEST_F(CloudCaptionTest, AResetReconnectsAndASecondResetSoonAfterWaitsForTheSpacing) {
    StartPeer();
    StartHost(Config());
    ASSERT_EQ(Start(0).asInt(), 1);
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 1; }));
    peer->act({Action::kReset, "", {}});
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 2; }, 30s)) << "reconnected\n"
                                                                                                << Log();
    std::this_thread::sleep_for(500ms);
    peer->act({Action::kReset, "", {}});
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 3; }, 30s)) << "reconnected again";
    const auto times = peer->sessionTimes();
    // Restarts are at least 2000 ms apart: the second one waited although
    // its reset came 500 ms after the first reconnect.
    EXPECT_GE(times[2] - times[1], 1500ms);
    // It waited as asked for once: no request was turned down to be asked
    // again.
    EXPECT_EQ(Log().find("recognizer code 10 left without a caption"), std::string::npos) << Log();
    Run("stop");
}

TEST_F(CloudCaptionTest, AFailedReconnectIsToldAsTheCloudsOwnStatus) {
    StartPeer();
    StartHost(Config());
    ASSERT_EQ(Start(0).asInt(), 1);
    ASSERT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.sessions() == 1; }));
    peer.reset();  // the service is gone: the connection breaks, no new one comes
    const auto notice = client.nextWith("NetStatus", 30000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, R"({"data":{"status":0},"id":60001,"req":"CloudNetStatus"})");
    Run("stop");
}

TEST_F(CloudCaptionTest, AStartWhoseMicrophoneFailsLeavesNoConnectionOpen) {
    StartPeer();
    StartHost(Config(), "UTC0", Certificates() / "ca.pem",
              {{"PULSE_SERVER", "unix:" + (TestRoot() / "no.sock").string()}});
    EXPECT_EQ(Start(0).asInt(), -2);
    EXPECT_TRUE(peer->waitFor([](const CloudSpeechPeer& p) { return p.controlLog().size() >= 2; }));
    EXPECT_EQ(peer->controlLog(), (std::vector<std::string>{R"(text:{"end": true})", "close:1000"}))
        << "the websocket was closed";
    EXPECT_EQ(Run("stop")["result"], 0);
}

TEST_F(CloudCaptionTest, TheCenterEnginesHostNameIsResolvedByTheDnsServer) {
    struct Case {
        const char* name;
        DnsPeer::Reply reply;
        const char* configured;
        const char* target;
        bool asked;
    } const cases[] = {
        {"name and port", DnsPeer::Reply::kAddresses, "engine.test:9000", "127.0.0.1:9000", true},
        {"name without port", DnsPeer::Reply::kAddresses, "engine.test", "127.0.0.1:8099", true},
        {"numeric address", DnsPeer::Reply::kAddresses, "10.1.2.3:9000", "10.1.2.3:9000", false},
        {"name error", DnsPeer::Reply::kNameError, "engine.test:9000", "engine.test:9000", true},
        {"pointer to itself", DnsPeer::Reply::kSelfPointer, "engine.test:9000", "engine.test:9000", true},
        {"data past the end", DnsPeer::Reply::kRdLengthPastEnd, "engine.test:9000", "engine.test:9000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DnsPeer dns(c.reply, {"127.0.0.1"});
        Json::Value config = Config("2,0");
        config["VELMARO_CONFIG"]["CenterServerIP"] = c.configured;
        config["VELMARO_CONFIG"]["DnsServer"] = "127.0.0.1";
        config["VELMARO_CONFIG"]["DnsPort"] = dns.port();
        StartHost(config);
        EXPECT_EQ(Start(0).asInt(), 2);
        const Json::Value made = host->waitEvent("streaming");
        EXPECT_EQ(made["target"].asString(), c.target);
        EXPECT_EQ(made["kind"], 2);
        EXPECT_EQ(dns.questions().empty(), !c.asked);
        Run("stop");
    }
}

TEST_F(CloudCaptionTest, WhileTheNetworkIsLostTheAudioGoesIntoListedMp3Files) {
    StartPeer();
    Json::Value config = Config("");
    config["UPLOAD_CONFIG"]["maxOffLineCount"] = 3;
    StartHost(config);
    Json::Value course = Command("course");
    course["root"] = (folder / "lessons").string();
    const std::string courseDir = Run(course)["result"].asString();
    ASSERT_FALSE(courseDir.empty());
    Run("allow-offline");
    Run("enable");

    Run("net-lost");
    const auto notice = own.nextWith("offLine", 10000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, R"({"data":{"from":"local"},"id":70001,"req":"offLine"})");
    Run("net-lost");
    EXPECT_FALSE(own.nextWith("offLine", 1000)) << "told once";

    Json::Value startAt = Command("offline-start");
    startAt["time"] = 60000;
    Run(startAt);
    Json::Value feed = Command("feed");
    feed["ms"] = 15000;
    Run(feed);
    Json::Value endAt = Command("offline-end");
    endAt["time"] = 75000;
    Run(endAt);

    const fs::path offline = fs::path(courseDir) / "offLine";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(offline)) {
        if (entry.path().extension() == ".mp3") files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}\\.mp3")));
    const lumo::test::MediaInfo info = lumo::test::Probe(files[0].string());
    const lumo::test::StreamInfo* audio = info.find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, "mp3");
    EXPECT_EQ(audio->sampleRate, 16000);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_NEAR(info.duration, 15.0, 0.1);

    const std::string list = ReadFile(offline / "offLine.json");
    const std::regex line(R"(\{"absoluEndTime":\d+,"absoluStartTime":\d+,"audioLength":15000,"endTime":75000,)"
                          R"("fileName":")" +
                          files[0].filename().string() + R"(","startTime":60000\}\n)");
    EXPECT_TRUE(std::regex_match(list, line)) << list;
    const auto report = client.nextWith(R"("req":"msc")", 10000);
    ASSERT_TRUE(report);
    EXPECT_NE(report->text.find(R"("audioLength":15000)"), std::string::npos) << report->text;

    // Two more outages have their files; the fourth gets none.
    for (int outage = 2; outage <= 4; ++outage) {
        Run("offline-start");
        feed["ms"] = 400;
        Run(feed);
        Run("offline-end");
    }
    std::size_t mp3 = 0;
    for (const auto& entry : fs::directory_iterator(offline)) mp3 += entry.path().extension() == ".mp3";
    EXPECT_EQ(mp3, 3u);
    EXPECT_NE(Log().find("Offline Audio Recording Over Limits"), std::string::npos);

    // Without an engine in use, the network coming back changes nothing.
    Run("net-ok");
    EXPECT_FALSE(own.nextWith("onLine", 1500));
}

TEST_F(CloudCaptionTest, AnOfflineFolderOutsideTheCourseIsRefused) {
    StartPeer();
    Json::Value config = Config("");
    config["UPLOAD_CONFIG"]["maxOffLineCount"] = 3;
    StartHost(config);
    Json::Value course = Command("course");
    course["root"] = (folder / "lessons").string();
    const std::string courseDir = Run(course)["result"].asString();
    for (const std::string& outside : {(folder / "elsewhere").string(), courseDir + "/../../elsewhere"}) {
        Json::Value start = Command("offline-start");
        start["folder"] = outside;
        Run(start);
        Run("offline-end");
        EXPECT_FALSE(fs::exists(folder / "elsewhere")) << outside;
    }
    EXPECT_NE(Log().find("offline audio folder outside the course folder refused"), std::string::npos);
}

}  // namespace
