// A teacher's recording through the running service, from outside: the
// web-page client (webclient_peer) reports the start condition and asks to
// start, pause, resume and stop; the guard (guard_peer) names the upload
// tool's port, where a second peer listens; the recorder host `record`
// records a private Xvfb and PulseAudio; the finished lesson folder comes
// out of the upload tool's pipe, served by the test, and its video is read
// back with FFmpeg.
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "platform/PipeServer.h"
#include "platform/window/Window.h"
#include "tests/peers/PeeredService.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/support/DeniedSoundServer.h"
#include "tests/support/Lwin.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/TimeSpan.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

// Xlib's macros after every other header.
#include <X11/keysym.h>

namespace fs = std::filesystem;
using lumo::test::BinDir;
using lumo::test::Escaped;
using lumo::test::Request;
using lumo::test::TestRoot;
using lumo::test::UdpPeer;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A moment between a request and the answer that tells it was done.
lumo::test::Moment Between(Clock::time_point asked, Clock::time_point done) { return {asked, done}; }

// The folder as the client sends it: URL-encoded (the test's folders hold
// only letters, digits, "-", "_", "." and "/").
std::string UrlEncoded(const std::string& path) {
    std::string encoded;
    for (const char c : path) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    return encoded;
}

std::string Reply(int id, const std::string& data) {
    return R"({"data":)" + data + R"(,"id":)" + std::to_string(id) + R"(,"rsp":200})";
}

// The text of a datagram, empty when none came.
std::string Text(const std::optional<UdpPeer::Datagram>& datagram) { return datagram ? datagram->text : ""; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Poco::JSON::Object::Ptr ReadInfo(const fs::path& course) {
    return Poco::JSON::Parser().parse(ReadFile(course / "info.json")).extract<Poco::JSON::Object::Ptr>();
}

// `lwin` on the service's windows, which must answer; its output.
std::string LwinOutput(const std::vector<std::string>& args) {
    const lumo::test::Lwin run = lumo::test::RunLwin(args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// The toolbar's record time: whether its clock runs (timer 1013) and what
// the ball shows.
Json::Value ToolbarDump() { return lumo::test::ParseDump(LwinOutput({"dump", "FloatUIWnd"})); }
bool ToolbarClockRuns() { return ToolbarDump()["window"]["timers"].isMember("1013"); }
std::string ToolbarTime() { return lumo::test::ControlOf(ToolbarDump(), "time_single")["text"].asString(); }

// The left edge of a window, as its placement tells without asking its thread.
int DialogX(platform::WindowHandle window) {
    platform::WindowPlacement placement;
    return platform::Window::placementOf(window, placement) == platform::SendStatus::Ok ? placement.rect.x : -1;
}

// The one course folder (named by its start's local time) under the root.
fs::path CourseFolder(const fs::path& root) {
    const std::regex stamp("[0-9]{14}");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (std::regex_match(entry.path().filename().string(), stamp)) found.push_back(entry.path());
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found.front();
}

// The running service with its peers, as a test case.
class ServiceWithPeers : public ::testing::Test, protected lumo::test::PeeredService {
protected:
    void StartService() { ASSERT_EQ(startService(), "") << program.log(); }

    void TearDown() override {
        if (service) {
            EXPECT_EQ(service->stop(SIGTERM, 60000), 0);
        }
        if (HasFailure()) std::cerr << program.log();
    }
};

// ... and the recorder host with its library, a display and sound to record,
// and the upload tool's pipe.
class RecordingRoad : public ServiceWithPeers {
protected:
    RecordingRoad() {
        installRecorder();
        display.fill(0, 0, 320, 360, 0xFF0000);
        display.fill(320, 0, 320, 360, 0x0000FF);
        const std::string tone = (TestRoot() / "tone.wav").string();
        lumo::test::PulseServer::WriteTone(tone, 440, 60, 48000, 1);
        microphone = pulse.playToMicrophone(tone);
        fs::create_directories(root);
    }

    // "startConditionReady" until the client may end its countdown.
    void PrepareStart(const std::string& data = "{}") {
        const auto asked = Clock::now();
        client.send("lumo", Request("startConditionReady", 10, data));
        // Offline captions (translate type 1) start the microphone only:
        // the recognizer answers -2 and no engine is chosen.
        EXPECT_EQ(Text(client.nextWith("\"EngineType\"", 10000)),
                  R"({"data":{"type":-2},"id":60001,"req":"EngineType"})");
        const auto wait = client.nextWith("\"waitStart\"", 90000);
        ASSERT_TRUE(wait) << program.log();
        EXPECT_EQ(wait->text, R"({"data":{"waitStart":"123"},"id":60001,"req":"waitStart"})");
        EXPECT_GE(Seconds(wait->at - asked), 3.0);
        EXPECT_NE(platform::Window::findByTitle("Scrivo"), 0u);
    }

    // "startrecorder" into the test's data root; the course folder.
    fs::path StartRecording(int id, const std::string& extra = "") {
        client.send("lumo", Request("startrecorder", id,
                                    R"({"datapath":")" + UrlEncoded(root.string()) + R"(","maxtime":)" + extra + "}"));
        const auto reply = client.nextWith(R"("id":)" + std::to_string(id) + R"(,"rsp":200)", 60000);
        EXPECT_TRUE(reply) << program.log();
        const fs::path course = CourseFolder(root);
        if (reply) {
            EXPECT_EQ(reply->text, Reply(id, R"({"action":"startrecorder","devStatus":1,"infoPath":")" +
                                                 Escaped((course / "info.json").string()) + R"(","path":")" +
                                                 Escaped((course / "text.txt").string()) + R"(","startrecorder":0})"));
        }
        return course;
    }

    lumo::test::PulseServer pulse;
    lumo::test::XvfbDisplay display{640, 360};
    std::unique_ptr<lumo::test::ChildProcess> microphone;
    platform::PipeServer pipe{"Sendrel.pipe"};
    const fs::path root = TestRoot() / "lessons";
};

TEST_F(RecordingRoad, FromTheStartConditionToTheLessonFolderInTheUploadPipe) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    PrepareStart();

    // A recording peer that logs in while a start is prepared hears of it.
    UdpPeer peer("webclient_peer");
    peer.send("lumo", Request("RBLogin", 3, R"({"udpPort":)" + std::to_string(peer.port()) + "}"));
    EXPECT_EQ(peer.next(10000), R"({"data":{"other":"","rbStatus":true},"id":1234,"req":"RBLoginRes"})");

    const auto started = Clock::now();
    const fs::path course = StartRecording(21, R"(0,"weikeId":"W","weikeName":"a%2Bb")");
    const lumo::test::Moment start = Between(started, Clock::now());
    const lumo::test::Moment clockStarted =
        lumo::test::RecordingStarted((course / "video_.mp4").string(), program.file("log/record.log"));
    const std::string info = ReadFile(course / "info.json");
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 1) << info;
    EXPECT_EQ(info.rfind(R"({"exeVersion":")", 0), 0u) << info;
    EXPECT_NE(info.find(R"(","hardWareOption":-1,"isUploadVad":true,"weikeId":"W","weikeName":"a+b"})"),
              std::string::npos)
        << info;
    EXPECT_EQ(uploadTool.next(10000), R"({"data":{},"id":1102,"req":"record_start"})");
    const std::string notice =
        R"(","weikePath":")" + Escaped((course / "RBvideo.mp4").string()) + R"("},"id":1234,"req":"Record"})";
    EXPECT_EQ(peer.next(10000), R"({"data":{"command":"1","weikeId":"W)" + notice);

    std::this_thread::sleep_until(started + 10s);
    const auto stopAsked = Clock::now();
    client.send("lumo", Request("stoprecorder", 22, R"({"duration":10})"));
    EXPECT_EQ(peer.next(60000), R"({"data":{"command":"0","weikeId":")" + notice);
    const lumo::test::Moment stop = Between(stopAsked, Clock::now());
    const auto handedOver = pipe.receive(60000);
    EXPECT_EQ(handedOver, course.string()) << program.log();
    EXPECT_EQ(uploadTool.next(10000), R"({"data":{},"id":1102,"req":"record_end"})");
    EXPECT_EQ(pipe.receive(1000), std::nullopt);

    EXPECT_TRUE(
        lumo::test::LastsAsRecorded((course / "video_.mp4").string(), lumo::test::Span::Between(clockStarted, stop)));
    const lumo::test::MediaInfo sound = lumo::test::Probe((course / "audio.mp3").string());
    ASSERT_NE(sound.find("audio"), nullptr);
    EXPECT_GT(sound.duration, 5.0);
    const auto record = ReadInfo(course);
    EXPECT_TRUE(lumo::test::Span::Between(start, stop).HoldsMeasured(record->getValue<double>("videoLength")));
    EXPECT_TRUE(std::regex_match(record->getValue<std::string>("endTime"), std::regex("[0-9]{13}")));
    EXPECT_EQ(record->getValue<std::string>("weikeName"), "a+b");
    EXPECT_EQ(record->getValue<std::string>("courseId"), "|");
    EXPECT_EQ(record->getValue<int>("translateType"), 1);
    // The host was closed after the stop.
    EXPECT_TRUE(lumo::test::WaitUntil([] { return platform::Window::findByTitle("Scrivo") == 0; }, 30s));
}

// A full-screen start counts down in the middle of the recorded monitor
// (640 x 360 here): three pictures, the recorder host's start marked, and
// once the client may start the countdown goes; the recording that then
// runs wants no ring.
TEST_F(RecordingRoad, AFullScreenStartCountsDownInTheMiddleOfTheMonitor) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    client.send("lumo", Request("startConditionReady", 80, "{}"));
    std::vector<std::string> pictures;
    Json::Value shown;
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            const Json::Value state = lumo::test::ParseDump(LwinOutput({"dump", "DUIMainFrame"}));
            if (!state["window"]["visible"].asBool()) return false;
            shown = state;
            const std::string picture =
                lumo::test::ControlOf(state, "vlayout_background")["attributes"]["bkimage"].asString();
            if (!picture.empty() && (pictures.empty() || pictures.back() != picture)) pictures.push_back(picture);
            return pictures.size() == 3;
        },
        30s, 50ms))
        << testing::PrintToString(pictures) << program.log();
    EXPECT_EQ(shown["window"]["x"].asInt(), 320 - 106);
    EXPECT_EQ(shown["window"]["y"].asInt(), 180 - 106);
    EXPECT_TRUE(shown["window"]["topmost"].asBool());
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"file='image\\t_0.png'", "file='image\\t_1.png'", "file='image\\t_2.png'"}));
    ASSERT_TRUE(client.nextWith("\"waitStart\"", 90000)) << program.log();
    EXPECT_TRUE(lumo::test::WaitUntil(
        [] {
            return !lumo::test::ParseDump(LwinOutput({"dump", "DUIMainFrame"}))["window"]["visible"].asBool();
        },
        30s));
    Json::Value countdown = lumo::test::ParseDump(LwinOutput({"dump", "DUIMainFrame"}))["countdown"];
    EXPECT_EQ(countdown["recorderStarted"], 1);
    EXPECT_EQ(countdown["noRing"], 0);

    StartRecording(81, "0");
    countdown = lumo::test::ParseDump(LwinOutput({"dump", "DUIMainFrame"}))["countdown"];
    EXPECT_EQ(countdown["noRing"], 1);
    client.send("lumo", Request("stoprecorder", 82, R"({"duration":1})"));
    EXPECT_TRUE(pipe.receive(60000)) << program.log();
}

TEST_F(RecordingRoad, APauseIsLeftOutAndTheRecordTimerAsksForTheStopUntilItComes) {
    // At 192 dpi the service has its toolbar, whose record time follows the recording.
    const fs::path resources = TestRoot() / "resources";
    std::ofstream(resources) << "Xft.dpi: 192\n";
    ASSERT_EQ(display.run({"xrdb", "-nocpp", "-merge", resources.string()}), 0);
    ASSERT_NO_FATAL_FAILURE(StartService());
    PrepareStart();
    const auto startAsked = Clock::now();
    const fs::path course = StartRecording(31, "10000");
    const auto started = Clock::now();
    const lumo::test::Moment start = Between(startAsked, started);
    const lumo::test::Moment clockStarted =
        lumo::test::RecordingStarted((course / "video_.mp4").string(), program.file("log/record.log"));
    EXPECT_EQ(uploadTool.next(10000), R"({"data":{},"id":1102,"req":"record_start"})");
    EXPECT_TRUE(lumo::test::WaitUntil(ToolbarClockRuns, 30s));

    std::this_thread::sleep_until(started + 4s);
    const auto pauseAsked = Clock::now();
    client.send("lumo", Request("pause", 32, "{}"));
    EXPECT_EQ(Text(client.nextWith(R"("id":32,)", 10000)), Reply(32, R"({"action":"pause","pause":0})"));
    const auto paused = Clock::now();
    EXPECT_TRUE(lumo::test::WaitUntil([] { return !ToolbarClockRuns(); }, 30s));
    // Paused already: refused.
    client.send("lumo", Request("pause", 33, "{}"));
    EXPECT_EQ(Text(client.nextWith(R"("id":33,)", 10000)), Reply(33, R"({"action":"pause","pause":-1})"));
    // The teacher goes on from the sound reminder: the client is asked to resume.
    LwinOutput({"click", "SoundCheckUIWnd", "btn_close"});
    EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)),
              R"({"data":{"cmdtype":"c2nw_recordresume"},"id":60009,"req":"clientcmd"})");
    std::this_thread::sleep_until(paused + 3s);
    const auto resumeAsked = Clock::now();
    client.send("lumo", Request("resume", 34, "{}"));
    EXPECT_EQ(Text(client.nextWith(R"("id":34,)", 10000)),
              Reply(34, R"({"action":"resume","devStatus":1,"resume":0})"));
    const auto resumed = Clock::now();
    const lumo::test::Span pause =
        lumo::test::Span::Between(Between(pauseAsked, paused), Between(resumeAsked, resumed));
    EXPECT_TRUE(lumo::test::WaitUntil(ToolbarClockRuns, 30s));
    // The web page's count, 100 s, is more than 4 s off: the toolbar shows it.
    client.send("lumo", Request("checktime", 36, R"({"recordtiming":100})"));
    EXPECT_TRUE(lumo::test::WaitUntil([] { return ToolbarTime().rfind("00:01:4", 0) == 0; }, 30s)) << ToolbarTime();

    // 10 s recorded, the pause not counted: 6 s after the resume; then every 5 s.
    const std::string timeOut =
        R"({"data":{"action":"stoprecorder","stoprecorder":0},"id":60001,"req":"stoprecorder"})";
    const auto first = client.nextWith("\"stoprecorder\"", 20000);
    ASSERT_TRUE(first) << program.log();
    EXPECT_EQ(first->text, timeOut);
    // At 10 s and 15 s recorded (whole seconds of the record time, so up to
    // 0.7 s before), never earlier; how late a busy machine makes them is no fault.
    const double recordedBeforeThePause = Seconds(paused - startAsked);
    EXPECT_GE(Seconds(first->at - resumeAsked), 10.0 - recordedBeforeThePause - 0.7);
    const auto second = client.nextWith("\"stoprecorder\"", 20000);
    ASSERT_TRUE(second);
    EXPECT_GE(Seconds(second->at - resumeAsked), 15.0 - recordedBeforeThePause - 0.7);

    const auto stopAsked = Clock::now();
    client.send("lumo", Request("stoprecorder", 35, R"({"duration":15})"));
    EXPECT_EQ(pipe.receive(60000), course.string()) << program.log();
    const lumo::test::Moment stop = Between(stopAsked, Clock::now());
    EXPECT_TRUE(lumo::test::WaitUntil([] { return ToolbarTime() == "00:00:00"; }, 30s)) << ToolbarTime();
    EXPECT_EQ(client.nextWith("\"stoprecorder\"", 6000), std::nullopt);

    EXPECT_TRUE(lumo::test::LastsAsRecorded((course / "video_.mp4").string(),
                                            lumo::test::Span::Between(clockStarted, stop) - pause));
    EXPECT_TRUE((lumo::test::Span::Between(start, stop) - pause)
                    .HoldsMeasured(ReadInfo(course)->getValue<double>("videoLength")));
}

// A lesson to be named: the stop shows the naming dialog, a name it refuses
// tells the teacher why and hands nothing over; a good name typed on the
// keyboard, "+" and all, goes into the lesson's record before the lesson
// goes to the upload tool.
TEST_F(RecordingRoad, TheNamedLessonGoesToTheUploadToolUnderItsName) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    PrepareStart();
    const fs::path course = StartRecording(61, R"(0,"weikeName":"lesson","isOpenRename":2)");
    std::this_thread::sleep_for(3s);
    client.send("lumo", Request("stoprecorder", 62, R"({"duration":3})"));
    ASSERT_TRUE(lumo::test::WaitUntil(
        [] {
            return lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"}))["window"]["visible"].asBool();
        },
        60s))
        << program.log();
    EXPECT_EQ(lumo::test::ControlOf(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"})), "edt_name")["text"],
              "lesson");
    // No new recording while the lesson waits for its name.
    EXPECT_EQ(Text(client.nextWith("\"record_enable\"", 10000)),
              R"({"data":{"enable":0},"id":1102,"req":"record_enable"})");

    // "renameshake": the waiting dialog comes to the front and shakes 3
    // pixels to the right and back, ending where it began.
    const platform::WindowHandle dialog = platform::Window::findByTitle("微课命名");
    ASSERT_NE(dialog, 0u);
    const int x = DialogX(dialog);
    client.send("lumo", Request("renameshake", 63, "{}"));
    std::set<int> places;
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            places.insert(DialogX(dialog));
            return places.count(x + 3) == 1;
        },
        30s, 5ms));
    EXPECT_TRUE(
        lumo::test::WaitUntil([&] { return DialogX(dialog) == x && platform::Window::foreground() == dialog; }, 30s));
    for (const int place : places) EXPECT_TRUE(place == x || place == x + 3) << place;

    LwinOutput({"copydata", "RenameUIWnd", "a$b"});
    LwinOutput({"click", "RenameUIWnd", "confirm"});
    EXPECT_TRUE(lumo::test::WaitUntil(
        [] {
            return lumo::test::ControlOf(lumo::test::ParseDump(LwinOutput({"dump", "TipUIWnd"})), "tip")["text"] ==
                   "微课名称不支持$\\字符";
        },
        30s));
    EXPECT_EQ(pipe.receive(1000), std::nullopt);
    EXPECT_TRUE(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"}))["window"]["visible"].asBool());

    // The good name from the keyboard, as the teacher types it: a click into
    // the field gives the dialog the keyboard again (the tip took it), the
    // refused text is selected and typed over, then Enter.
    const Json::Value field =
        lumo::test::ControlOf(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"})), "edt_name");
    platform::WindowPlacement placement;
    ASSERT_EQ(platform::Window::placementOf(dialog, placement), platform::SendStatus::Ok);
    lumo::test::ScreenProbe screen;
    screen.moveTo(placement.rect.x + field["x"].asInt() + field["width"].asInt() - 4,
                  placement.rect.y + field["y"].asInt() + field["height"].asInt() / 2);
    screen.click(1);
    ASSERT_TRUE(
        lumo::test::WaitUntil([&] { return screen.property(screen.focus(), "_NET_WM_NAME") == "微课命名"; }, 30s));
    screen.tap(XK_Home, {XK_Shift_L});
    ASSERT_EQ(display.run({"xdotool", "type", "--delay", "20", "a+b"}), 0);
    EXPECT_TRUE(lumo::test::WaitUntil(
        [] {
            return lumo::test::ControlOf(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"})),
                                         "edt_name")["text"] == "a+b";
        },
        30s));
    screen.tap(XK_Return);
    EXPECT_EQ(pipe.receive(30000), course.string()) << program.log();
    EXPECT_EQ(ReadInfo(course)->getValue<std::string>("weikeName"), "a+b");
    EXPECT_NE(ReadFile(course / "info.json").find(R"("weikeName":"a+b")"), std::string::npos);
    EXPECT_EQ(Text(client.nextWith("\"record_enable\"", 10000)),
              R"({"data":{"enable":1},"id":1102,"req":"record_enable"})");
    EXPECT_FALSE(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"}))["window"]["visible"].asBool());
    // Named: a shake asked for now shows nothing.
    client.send("lumo", Request("renameshake", 64, "{}"));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(lumo::test::ParseDump(LwinOutput({"dump", "RenameUIWnd"}))["window"]["visible"].asBool());
}

// The sound server denies the microphone (the system's privacy setting):
// the recording started is stopped through the toolbar's stop, and the
// client hears why.
TEST_F(RecordingRoad, AMicrophoneDeniedToTheServiceStopsTheRecordingAndSaysWhy) {
    lumo::test::DeniedSoundServer denied;
    lumo::test::ScopedEnv server("PULSE_SERVER", denied.serverAddress());
    ASSERT_NO_FATAL_FAILURE(StartService());
    PrepareStart();
    client.send("lumo",
                Request("startrecorder", 71, R"({"datapath":")" + UrlEncoded(root.string()) + R"(","maxtime":0})"));
    // Both notices come while the start is answered.
    std::vector<std::string> heard;
    while (heard.empty() || heard.back().find(R"("id":71,"rsp":200)") == std::string::npos) {
        const auto datagram = client.next(60000);
        if (!datagram) break;
        heard.push_back(*datagram);
    }
    const auto at = [&heard](const std::string& text) { return std::find(heard.begin(), heard.end(), text); };
    const auto stop = at(R"({"data":{"cmdtype":"c2nw_recordstop"},"id":60009,"req":"clientcmd"})");
    const auto remind = at(R"({"data":{"remindType":"MicPrivacy"},"id":60009,"req":"strongRemind"})");
    EXPECT_NE(stop, heard.end()) << testing::PrintToString(heard);
    EXPECT_NE(remind, heard.end()) << testing::PrintToString(heard);
    EXPECT_LT(stop, remind);
    EXPECT_GE(denied.denied(), 1);
    // The client ends the recording as asked.
    client.send("lumo", Request("stoprecorder", 72, R"({"duration":1})"));
    EXPECT_TRUE(pipe.receive(60000)) << program.log();
}

TEST_F(RecordingRoad, AnAreaStartWithoutAnAreaIsGivenUpAndTheStopComesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    client.send("lumo", Request("remixType", 40, R"({"areaType":1})"));
    client.send("lumo", Request("startConditionReady", 41, "{}"));
    // The host has no area picker here: it answers an area of zeros.
    const auto given = client.nextWith("\"areaComplete\"", 30000);
    ASSERT_TRUE(given) << program.log();
    EXPECT_EQ(given->text, R"({"data":{"recordContinue":"0"},"id":60009,"req":"areaComplete"})");
    EXPECT_TRUE(lumo::test::WaitUntil([] { return platform::Window::findByTitle("Scrivo") == 0; }, 30s));
    EXPECT_EQ(client.nextWith("\"waitStart\"", 1000), std::nullopt);

    client.send("lumo", Request("stoprecorder", 42, "{}"));
    EXPECT_TRUE(program.waitLog("接收命令:1处理结束", 10000)) << program.log();
    EXPECT_EQ(uploadTool.next(500), std::nullopt);
    EXPECT_EQ(pipe.receive(500), std::nullopt);
}

// A recorder host slow to show its window (a busy machine) is waited for,
// not joined by a second one that would take the window's commands as well.
TEST_F(ServiceWithPeers, AHostSlowToShowItsWindowIsWaitedForAndStartedOnce) {
    const fs::path starts = program.file("record.starts");
    program.write("record", "#!/bin/sh\necho \"$@\" >> '" + starts.string() + "'\nsleep 8\nexec '" +
                                (BinDir() / "window_peer").string() + "' --title Scrivo > /dev/null\n");
    fs::permissions(program.file("record"), fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartService());
    client.send("lumo", Request("startConditionReady", 60, "{}"));
    const auto wait = client.nextWith("\"waitStart\"", 60000);
    ASSERT_TRUE(wait) << program.log();
    EXPECT_EQ(ReadFile(starts), "--recordType=full --src=lumo\n");
    EXPECT_EQ(program.log().find("the recorder host shows no window"), std::string::npos) << program.log();
    EXPECT_TRUE(platform::Window::postMessage(platform::Window::findByTitle("Scrivo"), platform::WM_CLOSE));
}

// The recorder host that never shows its window: the client is still
// answered, the stop still comes, and no recording is announced.
TEST_F(ServiceWithPeers, AHostWithoutAWindowHoldsNothingUpAndStartsNoRecording) {
    program.install(BinDir() / "argv_peer", "record");
    ASSERT_NO_FATAL_FAILURE(StartService());
    const auto asked = Clock::now();
    client.send("lumo", Request("startConditionReady", 50, "{}"));
    client.send("lumo", Request("stoprecorder", 51, "{}"));
    // Keep-alives are answered at once while the start waits for the host.
    std::string firstStart;  // the host's first command line
    for (int id = 100; Seconds(Clock::now() - asked) < 6.0; ++id) {
        keepAlive(id);
        const auto answer = client.nextWith(R"("id":)" + std::to_string(id) + R"(,"rsp":200)", 5000);
        ASSERT_TRUE(answer) << id;
        if (firstStart.empty()) firstStart = ReadFile(program.file("record.argv"));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(firstStart, program.file("record").string() + "\n--recordType=full\n--src=lumo\n");
    // The host was started once more, without options, and given up after
    // the second wait; the stop then went through.
    EXPECT_TRUE(program.waitLog("接收命令:1处理结束", 20000)) << program.log();
    EXPECT_NE(program.log().find("the recorder host shows no window: no recording can start"), std::string::npos);
    EXPECT_EQ(ReadFile(program.file("record.argv")), program.file("record").string() + "\n");
    ASSERT_TRUE(client.nextWith("\"waitStart\"", 5000));
    EXPECT_EQ(uploadTool.next(500), std::nullopt);

    // A start without a host answers failure and announces nothing.
    client.send("lumo",
                Request("startrecorder", 52,
                        R"({"datapath":")" + UrlEncoded((TestRoot() / "lessons").string()) + R"(","maxtime":0})"));
    const std::string reply = Text(client.nextWith(R"("id":52,"rsp":200)", 30000));
    EXPECT_NE(reply.find(R"(,"startrecorder":-1},"id":52,"rsp":200})"), std::string::npos) << reply;
    EXPECT_TRUE(program.waitLog("no recording started", 10000)) << program.log();
    EXPECT_EQ(uploadTool.next(1000), std::nullopt);
}

// Toolbar and tray commands, hot keys and the recorder's reports become
// "clientcmd" notices to the web-page client.
TEST_F(ServiceWithPeers, ToolbarCommandsHotKeysAndRecorderReportsReachTheClient) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    // A message to the main window, posted as another program posts it.
    const auto post = [](std::vector<std::string> message) {
        message.insert(message.begin(), {"post", "Velmaro"});
        LwinOutput(message);
    };
    const auto command = [](const std::string& cmdtype, const std::string& from = "") {
        return R"({"data":{"cmdtype":")" + cmdtype + (from.empty() ? "" : R"(","from":")" + from) +
               R"("},"id":60009,"req":"clientcmd"})";
    };
    const char* const names[27] = {
        "c2nw_openmainwindow",
        "c2nw_entrycourse",
        "c2nw_entrywebsite",
        "",
        "c2nw_captionmodel",
        "c2nw_nocaptionmodel",
        "c2nw_set",
        "c2nw_help",
        "c2nw_exit",
        "c2nw_logout",
        "c2nw_recordpause",
        "c2nw_recordresume",
        "c2nw_recordstop",
        "c2nw_startrecord",
        "c2nw_showuploadlist",
        "c2nw_expandzm",
        "c2c_startUpload",
        "c2c_pauseUpload",
        "",
        "c2nw_feedback",
        "c2nw_area",
        "c2nw_fullscreen",
        "c2nw_audiomic",
        "c2nw_audioall",
        "c2nw_audiorender",
        "c2c_videoeopn",
        "c2c_viceoclose",
    };
    for (int id = 0; id < 27; ++id) {
        post({"1229", std::to_string(id)});
        // A mark after each command shows that nothing else came before it.
        post({"1229", "2"});
        const auto first = client.nextWith("\"clientcmd\"", 10000);
        ASSERT_TRUE(first) << id;
        if (names[id][0] == '\0') {
            EXPECT_EQ(first->text, command("c2nw_entrywebsite")) << id;
            continue;
        }
        EXPECT_EQ(first->text, command(names[id])) << id;
        EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)), command("c2nw_entrywebsite")) << id;
        if (id == 8) {
            EXPECT_EQ(Text(guard.nextWith("\"quit\"", 10000)),
                      R"({"data":{"processname":"Velmaro.exe"},"id":1102,"req":"quit"})");
        }
    }

    // The tray icon's click opens the main page.
    post({"1025", "0", "514"});
    EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)), command("c2nw_openmainwindow"));

    // The start/stop hot key needs a teacher; without a recorder it starts.
    // The mark after it shows the key was taken, and left alone, before the
    // teacher logs in.
    post({"786", "1688"});
    post({"1229", "2"});
    EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)), command("c2nw_entrywebsite"));
    client.send("lumo", Request("recharge", 60,
                                R"({"userId":"t-1","subject":"s","className":"c","phase":"p","userName":"n"})"));
    ASSERT_TRUE(program.waitLog("Login user info--login-t-1")) << program.log();
    post({"786", "3688"});
    post({"786", "1688"});
    EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)), command("c2nw_startrecord", "keyboard"));

    // The recorder's reports: a failed write stops, missing sound pauses;
    // the teacher is reminded of all but the failed write. The main page's
    // command after each marks its end.
    const struct {
        const char* code;
        const char* cmdtype;
        const char* remindType;  // null: none
    } reports[] = {{"-5", "c2nw_recordstop", nullptr},
                   {"-12", "c2nw_recordstop", "memShortage"},
                   {"-101", "c2nw_recordpause", "noAudio"},
                   {"-102", "c2nw_recordpause", "audioIsLittle"}};
    for (const auto& report : reports) {
        SCOPED_TRACE(report.code);
        post({"5028", "0", report.code});
        post({"1229", "2"});
        std::vector<std::string> seen;
        for (auto next = client.next(10000); next && *next != command("c2nw_entrywebsite"); next = client.next(10000)) {
            if (next->find("clientcmd") != std::string::npos || next->find("strongRemind") != std::string::npos) {
                seen.push_back(*next);
            }
        }
        std::vector<std::string> expected{command(report.cmdtype)};
        if (report.remindType != nullptr) {
            expected.push_back(R"({"data":{"remindType":")" + std::string(report.remindType) +
                               R"("},"id":60009,"req":"strongRemind"})");
        }
        EXPECT_EQ(seen, expected);
    }
    post({"5028", "0", "-7"});
    post({"1229", "2"});
    EXPECT_EQ(Text(client.nextWith("\"clientcmd\"", 10000)), command("c2nw_entrywebsite"));
}

}  // namespace

// The lesson's screen pictures: keys of the teacher, quiet for the delay,
// make one picture; "captruescreen" one more; nothing while paused.
TEST_F(RecordingRoad, ScreenPicturesOnKeysAndOnRequest) {
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"vadDelayTime":1}})");
    ASSERT_NO_FATAL_FAILURE(StartService());
    PrepareStart();
    const fs::path course = StartRecording(31, "0");
    const fs::path vad = course / "vad";
    const auto pictures = [&vad] {
        std::vector<std::string> names;
        std::error_code noFolderYet;
        for (const auto& entry : fs::directory_iterator(vad, noFolderYet)) {
            if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
        }
        return names;
    };
    const auto lines = [&vad] {
        const std::string text = ReadFile(vad / "vad.json");
        return std::count(text.begin(), text.end(), '\n');
    };

    // The recording's start takes the first picture.
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return pictures().size() == 1 && lines() == 1; }, 30s)) << program.log();
    const std::string first = pictures().front();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{17}\\.png")));

    // Another screen, and the teacher's keys: one more picture once they are quiet.
    display.fill(0, 0, 320, 360, 0x0000FF);
    display.fill(320, 0, 320, 360, 0xFF0000);
    // Three keys well within the delay of each other, from one program so that
    // a busy machine cannot space them out.
    EXPECT_EQ(display.run({"xdotool", "key", "--delay", "200", "Right", "Right", "Right"}), 0);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return pictures().size() == 2 && lines() == 2; }, 30s)) << program.log();
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(pictures().size(), 2u);
    EXPECT_EQ(lines(), 2);
    std::string second;
    for (const std::string& name : pictures()) {
        if (name != first) second = name;
    }
    EXPECT_TRUE(std::regex_match(second, std::regex("[0-9]{17}\\.png")));
    EXPECT_NE(ReadFile(vad / "vad.json").find(R"("imageType":"vad","thumbname":")" + second), std::string::npos);

    // Another slide on the screen, then a picture on request.
    display.fill(0, 0, 640, 360, 0x00FF00);
    client.send("lumo", Request("captruescreen", 32, "{}"));
    // The picture is saved before its line is written.
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return pictures().size() == 3 && lines() == 3; }, 30s)) << program.log();

    client.send("lumo", Request("pause", 33, "{}"));
    ASSERT_TRUE(client.nextWith(R"("id":33,"rsp":200)", 30000));
    EXPECT_EQ(display.run({"xdotool", "key", "Right"}), 0);
    client.send("lumo", Request("captruescreen", 34, "{}"));
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(pictures().size(), 3u);
    EXPECT_EQ(lines(), 3);

    client.send("lumo", Request("stoprecorder", 35, R"({"duration":3})"));
    EXPECT_EQ(pipe.receive(60000), course.string()) << program.log();
    EXPECT_EQ(ReadInfo(course)->getValue<int>("isUploadVad"), 257);
}

// The teacher's presentation while a lesson is recorded: each slide shown
// while the recording follows it is a picture with its "ppt" line; a pause
// stops the following and the resume asks for the slide shown meanwhile.
// The microphone's volume keys turn the pages when the start asks for it
// ("isSupportPage"): the arrow key they press takes a screen picture.
TEST_F(RecordingRoad, PresentationSlidesAndPagesTurnedByTheMicrophone) {
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"vadDelayTime":1}})");
    lumo::test::SlideShowPeer show;
    lumo::test::HidReceiverPeer receiver;
    show.tell("slide 2 0 1 /home/t/lesson.pptx");
    ASSERT_NO_FATAL_FAILURE(StartService());
    // The first keep-alive: the receiver's type for the client.
    EXPECT_EQ(Text(client.nextWith("\"boxType\"", 10000)), R"({"data":"{\"boxType\":-1}","id":600,"req":"boxType"})");
    ASSERT_TRUE(show.nextWith("connected", 30000)) << program.log();
    ASSERT_TRUE(receiver.nextWith("open 2803", 30000)) << program.log();
    PrepareStart();
    const fs::path course = StartRecording(41, R"(0,"isSupportPage":1)");
    const fs::path vad = course / "vad";
    const auto slideLines = [&vad] {
        std::vector<std::string> lines;
        std::ifstream in(vad / "vad.json");
        for (std::string line; std::getline(in, line);) {
            if (line.find(R"("imageType":"ppt")") != std::string::npos) lines.push_back(line);
        }
        return lines;
    };
    const auto hasSlide = [&](int index) {
        for (const std::string& line : slideLines()) {
            const auto object = Poco::JSON::Parser().parse(line).extract<Poco::JSON::Object::Ptr>();
            if (object->getValue<int>("index") != index) continue;
            const std::string name = object->getValue<std::string>("thumbname");
            return std::regex_match(name, std::regex("[0-9]{17}\\.png")) && fs::exists(vad / name);
        }
        return false;
    };

    // The start follows: the slide on show, then the next one.
    ASSERT_TRUE(show.nextWith("current", 30000)) << program.log();
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return hasSlide(2); }, 30s)) << program.log();
    show.tell("slide 3 1 1 /home/t/lesson.pptx");
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return hasSlide(3); }, 30s)) << program.log();
    EXPECT_NE(ReadFile(vad / "vad.json").find(R"({"anime":1,"imageType":"ppt","index":3,)"), std::string::npos);

    // Paused: a slide shown is not followed; the resume asks for it.
    client.send("lumo", Request("pause", 42, "{}"));
    ASSERT_TRUE(client.nextWith(R"("id":42,"rsp":200)", 30000));
    ASSERT_TRUE(program.waitLog("PPTEventThread follow 0")) << program.log();
    show.tell("slide 4 0 1 /home/t/lesson.pptx");
    ASSERT_TRUE(program.waitLog("ppt msg dropped: not following")) << program.log();
    EXPECT_FALSE(hasSlide(4));
    client.send("lumo", Request("resume", 43, "{}"));
    ASSERT_TRUE(client.nextWith(R"("id":43,"rsp":200)", 30000));
    ASSERT_TRUE(show.nextWith("current", 30000)) << program.log();
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return hasSlide(4); }, 30s)) << program.log();

    // The volume-up key of the microphone: the Up arrow, quiet for the
    // delay, a screen picture of a screen not pictured before.
    const auto screenPictures = [&vad] {
        std::set<std::string> names;
        std::ifstream in(vad / "vad.json");
        for (std::string line; std::getline(in, line);) {
            if (line.find(R"("imageType":"vad")") == std::string::npos) continue;
            names.insert(Poco::JSON::Parser().parse(line).extract<Poco::JSON::Object::Ptr>()->getValue<std::string>(
                "thumbname"));
        }
        return names;
    };
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return !screenPictures().empty(); }, 30s)) << "the start's picture";
    const std::set<std::string> before = screenPictures();
    display.fill(0, 0, 640, 360, 0x00FF00);
    receiver.tell(
        "report 1001020304"
        "3a94");
    ASSERT_TRUE(program.waitLog("usb hid mic volume action 1")) << program.log();
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            for (const std::string& name : screenPictures()) {
                if (before.count(name) == 0 && fs::exists(vad / name)) return true;
            }
            return false;
        },
        30s))
        << program.log();

    client.send("lumo", Request("stoprecorder", 44, R"({"duration":3})"));
    EXPECT_EQ(pipe.receive(60000), course.string()) << program.log();
    // The stop ends the following as the pause did.
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            const std::string log = program.log();
            std::size_t count = 0;
            for (std::size_t at = 0; (at = log.find("PPTEventThread follow 0", at)) != std::string::npos; ++at) ++count;
            return count == 2;
        },
        30s))
        << program.log();
    EXPECT_EQ(ReadInfo(course)->getValue<int>("isUploadVad"), 257);
}
