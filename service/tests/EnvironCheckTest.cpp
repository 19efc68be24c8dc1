// The environment check and the machine facts report of the running
// service, from outside: the web-page client's requests on its UDP port,
// the check window read and clicked like `lwin` does, and the site, the
// speed test and the speech service as peers on loopback; the receiver box
// on its socket, the sound devices on a private PulseAudio, the display's
// DPI on a private X server.
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <thread>

#include "service/windows/SpeechProbe.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeeredService.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/peers/SpeechPeer.h"
#include "tests/support/Lwin.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using lumo::test::HttpPeer;
using lumo::test::Request;
using lumo::test::SpeechPeer;
using lumo::test::TestRoot;

namespace {

using Clock = std::chrono::steady_clock;

class EnvironCheck : public ::testing::Test, protected lumo::test::PeeredService {
protected:
    void TearDown() override {
        if (service) {
            EXPECT_EQ(service->stop(SIGTERM, 60000), 0);
        }
        if (HasFailure()) std::cerr << program.log();
    }

    // The check's peers in Velmaro.json (and further settings of
    // VELMARO_CONFIG, each followed by a comma), a test recording beside the
    // program, and the check at a fiftieth of its pace.
    void Configure(const std::string& siteUrl, const std::string& speed, const std::string& speechHost,
                   const std::string& moreSettings = "") const {
        program.write("Velmaro.json", R"({"VELMARO_CONFIG":{)" + moreSettings + R"("OfficalNet":")" + siteUrl +
                                          R"(","NetSpeed":")" + speed + R"(","SpeechHost":")" + speechHost +
                                          R"(","HelpSite":"http://help.test","OfficalHost":"lumora.test"}})");
        program.write("test.pcm", std::string(12800, '\x01'));
    }

    // The site's time service with the local clock this far off.
    void SetClockSkew(long long seconds) {
        site.route("/time", [seconds](HttpPeer::Request&, HttpPeer::Response& response, lumo::test::PeerRequest&, int) {
            const std::string body =
                R"({"code":0,"time":)" + std::to_string((std::time(nullptr) + seconds) * 1000LL) + "}";
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
        });
    }

    void StartWithPeers(const std::string& moreSettings = "") {
        SetClockSkew(0);
        site.route("/speed", HttpPeer::sink());
        Configure(site.url("/time"), site.url("/speed"), speech.host(), moreSettings);
        ASSERT_EQ(startService(), "") << program.log();
    }
    // Declared after what the service runs against (a display, a sound
    // server), it stops the service before those go, also when a test ends
    // early on a failed assertion.
    struct ServiceStop {
        EnvironCheck& test;
        ~ServiceStop() {
            if (!test.service) return;
            EXPECT_EQ(test.service->stop(SIGTERM, 60000), 0);
            test.service.reset();
        }
    };

    static Json::Value Dump() {
        const lumo::test::Lwin dumped = lumo::test::RunLwin({"dump", "EnvironCheckWnd"});
        EXPECT_EQ(dumped.exitCode, 0) << dumped.output;
        return lumo::test::ParseDump(dumped.output);
    }
    static std::vector<std::string> RowTexts(const Json::Value& dump) {
        std::vector<std::string> texts;
        const Json::Value list = lumo::test::ControlOf(dump, "Checklist");
        for (const Json::Value& row : list["children"]) {
            texts.push_back(row["children"][2]["text"].asString());
        }
        return texts;
    }
    static Json::Value Row(const Json::Value& dump, int index) {
        return lumo::test::ControlOf(dump, "Checklist")["children"][index];
    }
    static std::string Text(const Json::Value& dump, const std::string& control) {
        return lumo::test::ControlOf(dump, control)["text"].asString();
    }
    static bool Finished(const Json::Value& dump) { return lumo::test::ControlOf(dump, "recheck")["visible"].asBool(); }
    // Waits for the end of the run; the dumps on the way go to `seen`.
    Json::Value WaitFinished(std::vector<Json::Value>* seen = nullptr) const {
        Json::Value dump;
        lumo::test::WaitUntil(
            [&] {
                dump = Dump();
                if (seen != nullptr) seen->push_back(dump);
                return Finished(dump);
            },
            std::chrono::seconds(60));
        return dump;
    }

    lumo::test::ScopedEnv pace{"LUMO_ENVCHECK_PACE", "2"};
    HttpPeer site;
    SpeechPeer speech{{{SpeechPeer::Result({SpeechProbe::kReferenceText})}}};

    // A sysfs tree with one adapter on the PCI bus.
    std::string FakeSysfs(const std::string& address) const {
        const fs::path root = TestRoot() / "sys";
        const fs::path adapter = root / "class" / "net" / "enp3s0";
        fs::create_directories(adapter / "device");
        fs::create_directories(root / "bus" / "pci");
        fs::create_directory_symlink(root / "bus" / "pci", adapter / "device" / "subsystem");
        std::ofstream(adapter / "ifindex") << "2\n";
        std::ofstream(adapter / "type") << "1\n";
        std::ofstream(adapter / "address") << address << "\n";
        return root.string();
    }
};

}  // namespace

TEST_F(EnvironCheck, TheMachineFactsReachTheClientAboutTenSecondsAfterTheStart) {
    program.write("Velmaro.json", R"({"VELMARO_CONFIG":{"SysfsRoot":")" + FakeSysfs("aa:bb:cc:0d:0e:0f") + "\"}}");
    const auto started = Clock::now();
    ASSERT_EQ(startService(), "") << program.log();
    const auto report = client.nextWith("\"enviomentCollect\"", 30000);
    ASSERT_TRUE(report) << "no facts report";
    EXPECT_GE(report->at - started, std::chrono::milliseconds(9500));
    const std::regex facts(
        R"re(\{"data":\{"cpAntivirusSoftware":"","cpDefaultBrowser":"IE浏览器","cpFrequency":"CPU type:[^"]*",)re"
        R"re("cpMac":"AA-BB-CC-0D-0E-0F","cpOfficeVersion":"1\.0\.0","cpOs":"(32|64)",)re"
        R"re("cpRam":"total:\d+\.\d{6}G;availMemory:\d+\.\d{6}G"\},"id":60001,"req":"enviomentCollect"\})re");
    EXPECT_TRUE(std::regex_match(report->text, facts)) << report->text;
}

TEST_F(EnvironCheck, EncheckShowsTheWindowAndAFullRunEndsAtHundredPercentOnItsLastRow) {
    StartWithPeers();
    EXPECT_FALSE(Dump()["window"]["visible"].asBool());
    client.send("lumo", Request("encheck", 1, "{}"));
    std::vector<Json::Value> seen;
    const Json::Value dump = WaitFinished(&seen);
    EXPECT_TRUE(dump["window"]["visible"].asBool());
    EXPECT_EQ(dump["window"]["title"].asString(), "故障检测");
    const std::vector<std::string> rows = RowTexts(dump);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "当前无网络限制可正常访问Lumora官网");
    // No receiver nor microphone has reported.
    EXPECT_EQ(rows[1], "未连接接收盒硬件，请将接收盒连接到主机或pc、或更换USB连接线");
    EXPECT_EQ(rows[2], "未连接麦克风硬件，请将麦克风开关置为ON，并靠近接收盒");
    EXPECT_TRUE(std::regex_match(rows[3], std::regex("当前上传网速较好，为\\d+\\.\\d\\dMB/s"))) << rows[3];
    EXPECT_EQ(rows[4], "当前环境转写正常");
    const Json::Value help = lumo::test::ControlOf(dump, "Checklist")["children"][1]["children"][5];
    EXPECT_TRUE(help["visible"].asBool());
    EXPECT_EQ(help["attributes"]["userdata"].asString(), "http://help.test/page/help.html?id=s3");
    EXPECT_EQ(Text(dump, "rin"), "100%");
    EXPECT_EQ(Text(dump, "state"), "检测完成");
    EXPECT_TRUE(lumo::test::ControlOf(dump, "complete")["visible"].asBool());
    // On the way, 100 % came only with the transcription's result.
    for (const Json::Value& step : seen) {
        if (Text(step, "rin") == "100%") {
            EXPECT_EQ(RowTexts(step).back(), "当前环境转写正常");
        }
    }
    EXPECT_EQ(site.requestsTo("/speed").size(), 1u);
    EXPECT_EQ(speech.upgrades().size(), 1u);
}

// The test recording shipped beside the service, streamed to a speech
// service that recognizes its reference text: the transcription passes.
TEST_F(EnvironCheck, TheShippedRecordingIsStreamedWholeAndItsRecognitionPasses) {
    SetClockSkew(0);
    site.route("/speed", HttpPeer::sink());
    Configure(site.url("/time"), site.url("/speed"), speech.host());
    program.install(lumo::test::BinDir() / "test.pcm", "test.pcm");
    const auto size = static_cast<long long>(fs::file_size(program.file("test.pcm")));
    // 16 kHz mono 16-bit: whole samples, and the hundred characters take
    // well over ten seconds to say.
    EXPECT_EQ(size % 2, 0);
    EXPECT_GT(size, 10 * 16000 * 2);
    ASSERT_EQ(startService(), "") << program.log();
    client.send("lumo", Request("encheck", 1, "{}"));
    const Json::Value dump = WaitFinished();
    ASSERT_TRUE(Finished(dump));
    EXPECT_EQ(RowTexts(dump).back(), "当前环境转写正常");
    EXPECT_TRUE(program.waitLog("speech test: score 99, 0 of ")) << program.log();
    const std::vector<int> frames = speech.frameSizes();
    EXPECT_EQ(static_cast<long long>(frames.size()), (size + 1279) / 1280);
    EXPECT_EQ(std::accumulate(frames.begin(), frames.end(), 0LL), size);
    EXPECT_TRUE(speech.gotEndMarker());
}

TEST_F(EnvironCheck, AClockOffShowsOnTheTranscriptionRowAndSixteenDaysAddTheirRow) {
    StartWithPeers();
    SetClockSkew(300);
    client.send("lumo", Request("encheck", 1, "{}"));
    std::vector<std::string> rows = RowTexts(WaitFinished());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4], "本机电脑时间与实际时间相差超过4分钟，无法实现声音转文字");

    SetClockSkew(-16 * 86400);
    ASSERT_EQ(lumo::test::RunLwin({"click", "EnvironCheckWnd", "recheck"}).exitCode, 0);
    const Json::Value dump = WaitFinished();
    rows = RowTexts(dump);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], "本机电脑时间与实际时间相差16天，请修改为当地实际时间");
    EXPECT_EQ(rows[5], "本机电脑时间与实际时间相差超过4分钟，无法实现声音转文字");
    EXPECT_EQ(Text(dump, "rin"), "100%");
}

TEST_F(EnvironCheck, WithoutPeersTheRowsTellOfNoNetwork) {
    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string nowhere = "127.0.0.1:" + std::to_string(closed.address().port());
    closed.close();
    Configure("http://" + nowhere + "/time", "http://" + nowhere + "/speed", nowhere);
    ASSERT_EQ(startService(), "") << program.log();
    client.send("lumo", Request("encheck", 1, "{}"));
    const std::vector<std::string> rows = RowTexts(WaitFinished());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "当前网络访问限制，无法访问lumora.test");
    EXPECT_EQ(rows[3], "当前无网络状态，录制时无法展示字幕");
    EXPECT_EQ(rows[4], "当前无网络，无法实现声音转文字");
}

TEST_F(EnvironCheck, AnUnwritableProgramFolderFailsTheSpeedTestNotTheNetwork) {
    // The program's folder takes no "test.zip" (a folder holds the name).
    fs::create_directories(program.file("test.zip"));
    StartWithPeers();
    client.send("lumo", Request("encheck", 1, "{}"));
    const std::vector<std::string> rows = RowTexts(WaitFinished());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], "上传网速检测失败，未能完成测速上传");
    EXPECT_TRUE(site.requestsTo("/speed").empty());
}

TEST_F(EnvironCheck, ARestartInTheMiddleOfARunStartsAfreshWithoutItsRows) {
    // Slow enough that the microphone's row stays "checking" for seconds.
    lumo::test::ScopedEnv slower("LUMO_ENVCHECK_PACE", "20");
    StartWithPeers();
    client.send("lumo", Request("encheck", 1, "{}"));
    WaitFinished();
    ASSERT_EQ(lumo::test::RunLwin({"click", "EnvironCheckWnd", "recheck"}).exitCode, 0);
    Json::Value dump = Dump();
    EXPECT_EQ(Text(dump, "rin"), "0%");
    EXPECT_EQ(RowTexts(dump).size(), 5u);
    // Mid-run: the window is closed (hidden, the run goes on) and asked for again.
    ASSERT_TRUE(
        lumo::test::WaitUntil([&] { return RowTexts(Dump())[2] == "正在检测麦克风..."; }, std::chrono::seconds(20)));
    ASSERT_EQ(lumo::test::RunLwin({"post", "EnvironCheckWnd", "16"}).exitCode, 0);
    ASSERT_TRUE(lumo::test::WaitUntil([] { return !Dump()["window"]["visible"].asBool(); }, std::chrono::seconds(10)));
    client.send("lumo", Request("encheck", 2, "{}"));
    ASSERT_TRUE(lumo::test::WaitUntil([] { return Dump()["window"]["visible"].asBool(); }, std::chrono::seconds(10)));
    dump = Dump();
    const std::vector<std::string> fresh = RowTexts(dump);
    ASSERT_EQ(fresh.size(), 5u);
    EXPECT_EQ(Text(dump, "rin"), "0%");
    EXPECT_EQ(fresh[4], "转写环境等待检测...");
    dump = WaitFinished();
    EXPECT_EQ(RowTexts(dump).size(), 5u);
    EXPECT_EQ(RowTexts(dump)[4], "当前环境转写正常");
    // Nothing of the stopped run arrives afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(RowTexts(Dump()), RowTexts(dump));
}

TEST_F(EnvironCheck, TheClientsSpeechTestResultIsKeptDecoded) {
    StartWithPeers();
    client.send("lumo", Request("transtestresult", 1, R"({"result":"a%2Bb+c"})"));
    ASSERT_TRUE(lumo::test::WaitUntil([] { return Dump()["envcheck"]["speechTestResult"].asString() == "a+b c"; },
                                      std::chrono::seconds(10)));
    client.send("lumo", Request("transtestresult", 2, R"({"other":"x"})"));
    client.send("lumo", Request("transtestresult", 3, R"({"result":null})"));
    ASSERT_TRUE(lumo::test::WaitUntil([] { return Dump()["envcheck"]["speechTestResult"].asString().empty(); },
                                      std::chrono::seconds(10)));
    EXPECT_TRUE(program.log().find("接收命令:60") != std::string::npos);
}

TEST_F(EnvironCheck, TheReportedReceiverAndMicrophonePassAndTheirSettingsAddRows) {
    // The maker's speaker plays; the microphone records from elsewhere.
    lumo::test::PulseServer pulse;
    ASSERT_EQ(pulse.pactl({"load-module", "module-null-sink", "sink_name=dorvix",
                           "sink_properties=device.description=Dorvix-Classroom-Speaker"}),
              0);
    ASSERT_EQ(pulse.pactl({"set-default-sink", "dorvix"}), 0);
    lumo::test::HidReceiverPeer receiver;
    const ServiceStop stopFirst{*this};
    StartWithPeers();
    ASSERT_TRUE(receiver.nextWith("open 2803", 30000)) << program.log();
    // A receiver of type 1 (release 30), then its microphone: connected, power 3.
    receiver.tell("report 11000000000010");
    ASSERT_TRUE(client.nextWith(R"({\"releaseNumber\":30,\"hardType\":1,\"hardClass\":1})", 10000)) << program.log();
    receiver.tell(
        "report 1001020304"
        "3a80");
    ASSERT_TRUE(client.nextWith("\"micmessage\"", 10000)) << program.log();

    client.send("lumo", Request("encheck", 1, "{}"));
    const Json::Value dump = WaitFinished();
    const std::vector<std::string> rows = RowTexts(dump);
    ASSERT_EQ(rows.size(), 7u) << dump;
    EXPECT_EQ(rows[1], "接收盒硬件连接正常");
    EXPECT_EQ(rows[2], "麦克风硬件连接正常");
    EXPECT_EQ(rows[3], "请检查当前的录制设备设置，可能影响声音的录制与字幕展示");
    EXPECT_EQ(Row(dump, 3)["children"][5]["attributes"]["userdata"].asString(),
              "http://help.test/page/help.html?id=s4");
    EXPECT_EQ(rows[4], "当前麦克风电量不足20%，请及时充电");
    EXPECT_EQ(rows[6], "当前环境转写正常");
    EXPECT_EQ(Text(dump, "rin"), "100%");
}

TEST_F(EnvironCheck, EveryOpeningIsAUsageEventAndTheToolbarCommandIsNotPassedOn) {
    program.install(lumo::test::BinDir() / "libTallyport.so", "libTallyport.so");
    StartWithPeers(R"("CollectorAppId":"00112233445566778899aabbccddeeff","Production":1,)");
    const auto events = [this] {
        std::vector<std::string> found;
        std::ifstream in(program.file("Tallyport.calls"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("event 1007", 0) == 0) found.push_back(line);
        }
        return found;
    };
    // The toolbar's or the tray's command 18.
    ASSERT_EQ(lumo::test::RunLwin({"post", "Velmaro", "1229", "18"}).exitCode, 0);
    ASSERT_TRUE(lumo::test::WaitUntil([] { return Dump()["window"]["visible"].asBool(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return events().size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(events()[0], "event 10070002|1007|0||||10");
    EXPECT_FALSE(client.nextWith("\"clientcmd\"", 1000));
    client.send("lumo", Request("encheck", 1, "{}"));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return events().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(events()[1], "event 10070001|1007|0||||10");
}

namespace {

// A display's DPI and what the check window takes of its band.
struct DpiCase {
    int dpi;
    int width, height;        // the window layout's size
    int top;                  // centred on a 1920 x 1080 screen, its title bar on it
    const char* rowHeight;    // the row layout's
    const char* builtSuffix;  // of the icons of a row as it is built
    const char* shownSuffix;  // of the result icons of a row brought up to date
};

void PrintTo(const DpiCase& band, std::ostream* out) { *out << band.dpi << " dpi"; }

class EnvironCheckAtDpi : public EnvironCheck, public testing::WithParamInterface<DpiCase> {};

}  // namespace

TEST_P(EnvironCheckAtDpi, TheWindowAndItsRowsTakeTheLayoutsAndIconsOfTheBand) {
    const DpiCase& band = GetParam();
    lumo::test::XvfbDisplay display(1920, 1080);
    const fs::path resources = TestRoot() / "resources";
    std::ofstream(resources) << "Xft.dpi: " << band.dpi << "\n";
    ASSERT_EQ(display.run({"xrdb", "-nocpp", "-merge", resources.string()}), 0);
    const ServiceStop stopFirst{*this};
    StartWithPeers();
    // Sixteen days off: a row inserted with its icon, the others updated.
    SetClockSkew(16 * 86400);
    client.send("lumo", Request("encheck", 1, "{}"));
    const Json::Value dump = WaitFinished();
    EXPECT_EQ(dump["window"]["width"].asInt(), band.width);
    EXPECT_EQ(dump["window"]["height"].asInt(), band.height);
    EXPECT_EQ(dump["window"]["x"].asInt(), (1920 - band.width) / 2);
    EXPECT_EQ(dump["window"]["y"].asInt(), band.top);
    ASSERT_EQ(RowTexts(dump).size(), 6u);
    EXPECT_EQ(Row(dump, 0)["attributes"]["height"].asString(), band.rowHeight);
    EXPECT_EQ(Row(dump, 0)["children"][0]["image"].asString(), std::string("S10\\suc") + band.shownSuffix);
    EXPECT_EQ(Row(dump, 1)["children"][0]["image"].asString(), std::string("S10\\error") + band.builtSuffix);
    EXPECT_EQ(Row(dump, 5)["children"][0]["image"].asString(), std::string("S10\\error") + band.shownSuffix);
}

INSTANTIATE_TEST_SUITE_P(Bands, EnvironCheckAtDpi,
                         testing::Values(DpiCase{96, 560, 410, 335, "40", ".png", ".png"},
                                         DpiCase{144, 840, 615, 232, "60", "@2x.png", "@15x.png"},
                                         DpiCase{240, 1400, 1025, 27, "100", "@2x.png", "@25x.png"},
                                         DpiCase{288, 1680, 1230, 0, "120", "@3x.png", "@3x.png"}),
                         [](const testing::TestParamInfo<DpiCase>& band) {
                             return "Dpi" + std::to_string(band.param.dpi);
                         });
