// The main window in this process: its data folder choice, its start-up
// and shutdown steps, its message loop and the dispatcher frame.
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/app/tests/ProgramFolder.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "platform/tray/TrayIcon.h"
#include "platform/ui/SkinFiles.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/DeviceQueryWorker.h"
#include "service/events/EventHub.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileMode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Peer = lumo::test::LoopbackSocket;

// The request as the receive loop raises it, from `from`.
UDPEventArgs Request(const std::string& word, int id, const std::string& data, const Poco::Net::SocketAddress& from) {
    return UDPEventArgs(word, id, data, from, ServiceActions());
}

int IdOf(const std::string& datagram) {
    Poco::JSON::Parser parser;
    return parser.parse(datagram).extract<Poco::JSON::Object::Ptr>()->getValue<int>("id");
}

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program.file("skin"));
        fs::copy_file(lumo::test::SourceDir() / "skin" / "MainFrameUI.xml", program.file("skin/MainFrameUI.xml"));
        platform::ui::SkinFiles::setInstanceFolder(program.path());
    }
    void TearDown() override {
        platform::ui::SkinFiles::setInstanceFolder({});
        GuardPort = 56800;
        WebClientPort = 55885;
        UploadToolPort = 56500;
        PeerPortsKnown = false;
    }

    // The dispatcher's end lines so far ("接收命令:N处理结束").
    std::size_t EndLines() const {
        std::size_t n = 0;
        for (const auto& entry : log.entries()) n += entry.text.find("处理结束") != std::string::npos ? 1 : 0;
        return n;
    }

    // Runs the window's loop until the end message has shut it down.
    static void EndAndRun(MainFrameUIWnd& window) {
        window.post(MainFrameUIWnd::kEndServiceMessage);
        window.showModal();
    }

    void Raise(const std::string& word, int id = 1, const std::string& data = "{}") {
        UDPEventArgs args(word, id, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
        EventHub::Instance()->UdpEvent().notify(nullptr, args);
    }

    lumo::test::ProgramFolder program;
    lumo::test::LogCapture log;
};

TEST_F(MainFrameTest, KeepsTheStartParameters) {
    StartupParams params;
    params.userId = "u-1";
    params.courseRecordId = "c-9";
    params.appId = "wyn";
    MainFrameUIWnd window(params);
    EXPECT_EQ(window.GetUserId(), "u-1");
    EXPECT_EQ(window.GetStartParams().appId, "wyn");
    EXPECT_TRUE(log.contains("c-9u-1")) << log.text();
}

TEST_F(MainFrameTest, TheLocalDataFolder) {
    {
        // Neither a registry folder nor "lumo" in the local data: "lumodata" beside the program.
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(program.file("lumodata/local.dat")));
        EXPECT_EQ(platform::Registry().text("Software\\lumoCache", "Cache"), program.file("lumodata").string());
        EXPECT_TRUE(log.contains("local Cache not exist look for new path")) << log.text();
    }
    {
        // The registry's folder is used while it exists.
        const fs::path cache = lumo::test::TestRoot() / "cache";
        fs::create_directories(cache);
        platform::Registry().setText("Software\\lumoCache", "Cache", cache.string());
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(cache / "local.dat"));
    }
    {
        // A registry folder that is gone is replaced by "lumodata".
        platform::Registry().setText("Software\\lumoCache", "Cache", (lumo::test::TestRoot() / "gone").string());
        fs::remove_all(program.file("lumodata"));
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(program.file("lumodata/local.dat")));
        EXPECT_FALSE(fs::exists(lumo::test::TestRoot() / "gone"));
    }
    {
        // Without a registry value, "lumo" of the local data when it exists.
        platform::Registry().deleteValue("Software\\lumoCache", "Cache");
        const fs::path lumo = platform::UserFolders::LocalData() / "lumo";
        fs::create_directories(lumo);
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(lumo / "local.dat"));
    }
}

// The list names the user's data folders, and the folder beside the program
// holds the lessons: both are the user's alone.
TEST_F(MainFrameTest, ANewLocalDataListIsTheUsersAlone) {
    MainFrameUIWnd window{StartupParams()};
    EXPECT_EQ(lumo::test::FileMode(program.file("lumodata/local.dat")), 0600);
    EXPECT_EQ(lumo::test::FileMode(program.file("lumodata")), 0700);
}

TEST_F(MainFrameTest, RunsUntilDestroyedAndDispatchesMeanwhile) {
    MainFrameUIWnd window{StartupParams()};
    window.create(0, "Lumora");
    ASSERT_TRUE(window.exists());
    EXPECT_EQ(platform::Window::findByClass("Velmaro"), window.handle());
    EXPECT_TRUE(window.IsReady());

    Raise("nosuchword");
    Raise("simuclick");
    Raise("keeplive");
    Raise("updateprocess", 1,
          R"({"weikeid":"w","weikePath":"/l/w","weikeName":"w","transStatus":3,"secLeft":0,"totalrate":0})");
    Raise("showCaption", 1, R"({"forceshow":0})");
    // The start-up thread may log in between: look at the dispatcher's lines.
    std::vector<std::string> lines;
    for (const auto& entry : log.entries()) {
        if (entry.text.rfind("接收命令:", 0) == 0) {
            EXPECT_EQ(entry.level, 32) << entry.text;
            lines.push_back(entry.text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"接收命令:999\n", "接收命令:999处理结束\n", "接收命令:4\n",
                                               "接收命令:4处理结束\n"}));

    // Closing only hides it; the end message shuts it down in order.
    window.show(true);
    window.post(platform::WM_CLOSE);
    window.post(MainFrameUIWnd::kEndServiceMessage);
    window.showModal();
    EXPECT_FALSE(window.exists());
    const std::string after = log.text();
    EXPECT_NE(after.find("m_NwReconnizer start"), std::string::npos) << after;
    EXPECT_NE(after.find("DoEventBeforeExit end"), std::string::npos) << after;
}

TEST_F(MainFrameTest, TheObjectUnsubscribesWhenItGoes) {
    {
        MainFrameUIWnd window{StartupParams()};
        window.create(0, "Lumora");
        window.post(MainFrameUIWnd::kEndServiceMessage);
        window.showModal();
    }
    const std::size_t before = log.entries().size();
    Raise("nosuchword");
    EXPECT_EQ(log.entries().size(), before);
}

TEST_F(MainFrameTest, TheTrayIconIsMadeOnceAndTakenAway) {
    MainFrameUIWnd window{StartupParams()};
    window.create(0, "Lumora");
    window.send(8025, 1);
    EXPECT_EQ(window.send(8025, 1), 0);
    const auto icons = platform::TrayIcon::shown();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].owner, window.handle());
    EXPECT_EQ(icons[0].iconId, 107);
    EXPECT_EQ(icons[0].tooltip, "Lumora");
    EXPECT_EQ(icons[0].callbackMessage, 1025u);
    window.send(8025, 0);
    EXPECT_TRUE(platform::TrayIcon::shown().empty());
    EndAndRun(window);
}

TEST_F(MainFrameTest, ThePeerPortsFollowTheGuardAndTheClient) {
    constexpr int kGuard = 41000;
    platform::Registry().setDword("Software\\lumo", "GUARDPORT", kGuard);
    const Poco::Net::SocketAddress guard("127.0.0.1", kGuard);
    const Poco::Net::SocketAddress other("127.0.0.1", kGuard + 1);
    auto report = [](const char* name, int port) {
        return std::string(R"({"processname":")") + name + R"(","processport":)" + std::to_string(port) + "}";
    };
    struct Step {
        const char* what;
        const char* word;
        std::string data;
        Poco::Net::SocketAddress from;
        int guard, web, upload;
        bool known;
        bool ends;  // the frame's end line is written
    };
    const Step steps[] = {
        {"upload tool from another sender", "queryportresponse", report("Sendrel.exe", 5650), other, 56800, 55885,
         56500, false, false},
        {"client change from another sender", "portchange", report("duzori.exe", 5650), other, 56800, 55885, 56500,
         false, false},
        {"upload tool at 0", "queryportresponse", report("Sendrel.exe", 0), guard, 56800, 55885, 56500, false, false},
        {"client by the guard", "queryportresponse", report("duzori.exe", 5555), guard, 56800, 5555, 56500, false,
         true},
        {"name in other letters", "queryportresponse", report("DUZORI.EXE", 5556), guard, 56800, 5555, 56500, false,
         true},
        {"upload tool", "queryportresponse", report("Sendrel.exe", 5600), guard, 56800, 5555, 5600, true, true},
        {"upload tool changes to 0", "portchange", report("Sendrel.exe", 0), guard, 56800, 5555, 5600, true, false},
        {"upload tool changes", "portchange", report("Sendrel.exe", 5601), guard, 56800, 5555, 5601, true, true},
        // "keeplive" writes no line of the frame at all.
        {"keep-alive port 0", "keeplive", R"({"uiport":0})", other, 56800, 5555, 5601, true, false},
        {"keep-alive port", "keeplive", R"({"uiport":56100})", other, 56800, 56100, 5601, true, false},
        {"client change after the keep-alive", "portchange", report("duzori.exe", 5700), guard, 56800, 56100, 5601,
         true, false},
        {"client answer after the keep-alive", "queryportresponse", report("duzori.exe", 5701), guard, 56800, 56100,
         5601, true, false},
        {"join answer from another port", "joinresponse", R"({"processport":57000})", other, 56800, 56100, 5601, true,
         false},
        {"join answer with port 0", "joinresponse", R"({"processport":0})", guard, 56800, 56100, 5601, true, false},
        {"join answer", "joinresponse", R"({"processport":57000})", guard, 57000, 56100, 5601, true, true},
    };
    MainFrameUIWnd window{StartupParams()};
    for (const Step& step : steps) {
        const std::size_t before = EndLines();
        UDPEventArgs args = Request(step.word, 1, step.data, step.from);
        window.OnUDPEvent(nullptr, args);
        EXPECT_EQ(GuardPort, step.guard) << step.what;
        EXPECT_EQ(WebClientPort, step.web) << step.what;
        EXPECT_EQ(UploadToolPort, step.upload) << step.what;
        EXPECT_EQ(PeerPortsKnown, step.known) << step.what;
        EXPECT_EQ(EndLines() - before, step.ends ? 1u : 0u) << step.what;
    }
    EXPECT_TRUE(log.contains("duzori.exe的端口号已心跳中获取5700")) << log.text();
    EXPECT_TRUE(log.contains("ignored joinresponse from port 41001, the guard's port is 41000")) << log.text();
    EXPECT_TRUE(log.contains("ignored queryportresponse from port 41001, the guard's port is 41000")) << log.text();
    EXPECT_TRUE(log.contains("ignored portchange from port 41001, the guard's port is 41000")) << log.text();
}

TEST_F(MainFrameTest, KeepAlivesBeyondTheQueuesLimitDropTheOldest) {
    Peer client;
    MainFrameUIWnd window{StartupParams()};
    // Queued before the heartbeat runs: 100 keep-alives, of which the last
    // 64 stay.
    for (int id = 0; id < 100; ++id) {
        UDPEventArgs args = Request("keeplive", id, "{}", client.address());
        window.OnUDPEvent(nullptr, args);
    }
    EXPECT_TRUE(log.contains("keep-alives come faster than they are answered")) << log.text();
    window.create(0, "Lumora");
    std::vector<int> answered;
    for (std::size_t i = 0; i < Heartbeat::kKeepAliveQueueLimit; ++i) {
        const auto reply = client.next();
        ASSERT_TRUE(reply) << "answered so far: " << answered.size();
        answered.push_back(IdOf(*reply));
    }
    EXPECT_EQ(client.next(300ms), std::nullopt);
    EXPECT_EQ(answered.front(), 36);
    EXPECT_EQ(answered.back(), 99);
    EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    EndAndRun(window);
}

TEST_F(MainFrameTest, TheAnswerTellsTheDevicesAndTheStartOperationGoesToTheClientOnce) {
    DeviceManager& devices = DeviceManager::GetInstance();
    devices.SetPenConnected(true);
    devices.SetPenHardId(77);
    platform::Window captureTool;
    captureTool.create("PictrelWnd", "Lumora图像采集工具");
    const std::string hasDevs = DeviceQueryWorker::GetInstance().HasVideoDevice() ? "true" : "false";

    StartupParams params;
    params.appId = "x";
    params.operation = "openCaption";
    params.userName = "u";
    params.tgt = "t";
    Peer client;
    MainFrameUIWnd window(params);
    window.create(0, "Lumora");
    const std::string keepAlive = R"({"uiport":)" + std::to_string(client.port()) + "}";
    UDPEventArgs first = Request("keeplive", 1, keepAlive, client.address());
    window.OnUDPEvent(nullptr, first);
    EXPECT_EQ(client.next(), R"({"data":{"courseId":"","tgt":"t","userName":"u"},"id":60009,"req":"openCaption"})");
    const std::string state =
        R"({"data":{"action":"keeplive","appId":"x","connectState":true,"from":"smartPen","hasDevs":)" + hasDevs +
        R"(,"isDirectShowRunning":true,"micHardId":77,)";
    EXPECT_EQ(client.next(), state + R"("mqConnectStatus":false,"otherClientOperation":""},"id":1,"rsp":200})");
    // After the first answer the client learns the receiver's type, then
    // the device list (its notices may come before the next answer).
    EXPECT_EQ(client.next(), R"({"data":"{\"boxType\":-1}","id":600,"req":"boxType"})");
    UDPEventArgs second = Request("keeplive", 2, keepAlive, client.address());
    window.OnUDPEvent(nullptr, second);
    std::optional<std::string> answer;
    do {
        answer = client.next();
    } while (answer && answer->find(R"("id":2,"rsp":200)") == std::string::npos);
    EXPECT_EQ(answer, state + R"("otherClientOperation":""},"id":2,"rsp":200})");
    EndAndRun(window);
    devices.SetPenConnected(false);
    devices.SetPenHardId(0);
}

TEST_F(MainFrameTest, AnOperationForNobodyIsNotHandedOverButCleared) {
    StartupParams params;
    params.appId = "x";
    params.operation = "openCaption";
    Peer client;
    MainFrameUIWnd window(params);
    window.create(0, "Lumora");
    UDPEventArgs args = Request("keeplive", 3, R"({"uiport":)" + std::to_string(client.port()) + "}", client.address());
    window.OnUDPEvent(nullptr, args);
    const auto reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(IdOf(*reply), 3);
    EXPECT_NE(reply->find(R"("otherClientOperation":"")"), std::string::npos) << *reply;
    EXPECT_EQ(window.GetStartParams().operation, "");
    EndAndRun(window);
}

TEST_F(MainFrameTest, ShutdownStopsAPortQueryAndJoinsItAtOnce) {
    Peer guard;
    platform::Registry().setDword("Software\\lumo", "GUARDPORT", guard.port());
    MainFrameUIWnd window{StartupParams()};
    window.create(0, "Lumora");
    UDPEventArgs args =
        Request("joinresponse", 1, R"({"processport":)" + std::to_string(guard.port()) + "}", guard.address());
    window.OnUDPEvent(nullptr, args);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return log.contains("guard threadid"); }, 10s)) << log.text();
    EndAndRun(window);
    // The query thread, left to itself, would run 2.7 s and send its
    // queries; how fast a stop wakes a wait is the worker threads' own test.
    // The end's own "quit", and the query that was 500 ms away never goes out
    // (a datagram of a test beside this one may reach a port it used before).
    bool quit = false;
    while (const auto heard = guard.next(1000ms)) {
        EXPECT_EQ(heard->find("\"queryport\""), std::string::npos) << *heard;
        quit = quit || *heard == R"({"data":{"processname":"Velmaro.exe"},"id":1102,"req":"quit"})";
    }
    EXPECT_TRUE(quit);
}

// A program that waits under another name (a copy of sleep).
std::unique_ptr<lumo::test::ChildProcess> Waiting(const std::string& name) {
    const fs::path program = lumo::test::TestRoot() / "bin" / name;
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    return std::make_unique<lumo::test::ChildProcess>(std::vector<std::string>{program.string(), "60"});
}

TEST_F(MainFrameTest, AForcedUpdateWithoutTheUpdateClientStopsTheWebClientAndGoesOn) {
    auto client = Waiting("duzori");
    ASSERT_TRUE(lumo::test::WaitUntil([] { return platform::Process::isRunning("duzori"); }, 10s));
    MainFrameUIWnd window{StartupParams()};
    EXPECT_EQ(window.BeginUpdate(UpdateEventArgs(true, true, 1)), 0);
    EXPECT_TRUE(client->wait(10000).has_value());
}

TEST_F(MainFrameTest, AForcedUpdateWhileTheUpdateClientRunsEndsTheCompanionsAndTheService) {
    GTEST_FLAG_SET(death_test_style, "fast");
    auto guard = Waiting("Wardel");
    auto uploadTool = Waiting("Sendrel");
    auto updater = Waiting("LUMO_REVLO_UPDATE_1");
    ASSERT_TRUE(lumo::test::WaitUntil(
        [] {
            return platform::Process::isRunning("Wardel") && platform::Process::isRunning("Sendrel") &&
                   platform::Process::isRunning("LUMO_REVLO_UPDATE_1");
        },
        10s));
    MainFrameUIWnd window{StartupParams()};
    EXPECT_EXIT(window.BeginUpdate(UpdateEventArgs(true, true, 1)), testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(guard->wait(10000).has_value());
    EXPECT_TRUE(uploadTool->wait(10000).has_value());
    EXPECT_FALSE(updater->wait(0).has_value());
}

}  // namespace
