// The floating record toolbar of the running service, from outside: under a
// private X server whose DPI the test sets, read with `lwin dump` and
// `lwin rect`, clicked with `lwin click`, given messages with `lwin post`,
// and told by the web-page client's peer over UDP.
#include <Poco/URI.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/SharedMemory.h"
#include "platform/window/Messages.h"
#include "service/tests/Toolbar.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/peers/WindowPeerProcess.h"
#include "tests/support/Lwin.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using lumo::test::ControlOf;
using lumo::test::NumberAttribute;
using lumo::test::ParseDump;
using lumo::test::ServiceProgram;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using lumo::test::Lwin;
using lumo::test::RunLwin;
using lumo::test::Toolbar;

int WidthOf(const Json::Value& control) { return NumberAttribute(control, "width"); }

void WriteLevel(const char* text) {
    auto memory = platform::SharedMemory::open("voluMem");
    ASSERT_TRUE(memory) << "the toolbar made no voluMem";
    std::memcpy(memory->data(), text, std::strlen(text) + 1);
}

TEST(FloatingToolbar, TheDisplaysDpiChoosesItsSize) {
    struct Case {
        int dpi;
        const char* other;  // the toolbar class that is not made
        int width, height;
        const char* skin;
        const char* ball;
    } cases[] = {
        {192, "FloatUIWnd15", 100, 120, "FloatUI@2X.xml", "file='S20\\login@2x.png'"},
        {72, "FloatUIWnd15", 50, 60, "FloatUI.xml", "file='S20\\login.png'"},
        {96, "FloatUIWnd", 80, 90, "FloatUI@15X.xml", "file='S20\\login@15x.png'"},
        {144, "FloatUIWnd", 80, 90, "FloatUI@15X.xml", "file='S20\\login@15x.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Toolbar toolbar(c.dpi);
        EXPECT_EQ(RunLwin({"rect", c.other}).exitCode, 2) << "one toolbar only";
        const Lwin rect = RunLwin({"rect", toolbar.name});
        const Json::Value place = ParseDump(rect.output);
        EXPECT_FALSE(place["visible"].asBool());
        EXPECT_EQ(place["width"].asInt(), c.width);
        EXPECT_EQ(place["height"].asInt(), c.height);
        EXPECT_EQ(place["x"].asInt(), 1920 - c.width);
        EXPECT_EQ(place["y"].asInt(), static_cast<int>(1080 * 0.618));
        EXPECT_EQ(fs::file_size(toolbar.program.file("volummem.dat")), 1024u);
        toolbar.Show(1);
        const Json::Value dump = toolbar.Dump();
        EXPECT_EQ(dump["floatbar"]["skin"].asString(), c.skin);
        EXPECT_EQ(ControlOf(dump, "uisingle")["image"].asString(), c.ball);
    }
}

// At step 2 the idle panel unfolds from 496 to 16 in 30 moves of 16; a
// window of another program that takes the focus, with the pointer away
// from the toolbar, folds it back to the ball.
TEST(FloatingToolbar, TheIdlePanelUnfoldsAndFoldsWhenTheFocusLeaves) {
    Toolbar toolbar(192);
    ASSERT_EQ(toolbar.display.run({"xdotool", "mousemove", "200", "200"}), 0);
    toolbar.Show(1);
    toolbar.OpenPanel();
    Json::Value dump = toolbar.Dump();
    EXPECT_EQ(dump["floatbar"]["animationTicks"].size(), 30u);
    EXPECT_LE(NumberAttribute(ControlOf(dump, "processrelate"), "height"), 16);
    EXPECT_EQ(toolbar.Rect()["height"].asInt(), 600);

    auto elsewhere = lumo::test::StartWindowPeer("--title", "elsewhere");
    ASSERT_TRUE(WaitUntil([&] { return toolbar.Rect()["height"].asInt() == 120; }, 5s)) << toolbar.Rect();
    EXPECT_EQ(toolbar.Rect()["width"].asInt(), 100);
    RunLwin({"post", "elsewhere", "16"});
}

// A click on "zmt" of the 150 % toolbar's recording panel hides it at once
// and tells the web page once.
TEST(FloatingToolbar, TheCaptionPanelButtonOfThe150PercentToolbar) {
    Toolbar toolbar(96);
    toolbar.Show(2);
    toolbar.OpenPanel();
    EXPECT_EQ(toolbar.Rect()["height"].asInt(), 346);
    ASSERT_TRUE(toolbar.Click("zmt"));
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_expandzm");
    // The client is told first; the toolbar then hides on its own thread.
    Json::Value place;
    EXPECT_TRUE(WaitUntil([&] { return !(place = toolbar.Rect())["visible"].asBool(); }, 30s));
    EXPECT_EQ(place["width"].asInt(), 80);
    EXPECT_EQ(place["height"].asInt(), 90);
    EXPECT_EQ(place["x"].asInt(), 1840);
    EXPECT_TRUE(toolbar.Next("clientcmd", 500).isNull()) << "once";
}

TEST(FloatingToolbar, WithoutADisplayTheDpiIs96) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    ServiceProgram program;
    auto service = program.start();
    EXPECT_TRUE(program.waitRunning()) << program.log();
    EXPECT_NE(program.log().find("current sys dpi 96\n"), std::string::npos) << program.log();
    EXPECT_EQ(RunLwin({"rect", "FloatUIWnd"}).exitCode, 2);
    service->stop(SIGTERM, 20000);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(FloatingToolbar, ClicksReachTheWebPageOncePer300Ms) {
    Toolbar toolbar(192);
    toolbar.Show(1);
    const Json::Value dump = toolbar.Dump();
    EXPECT_EQ(ControlOf(dump, "uisingle")["image"].asString(), "file='S20\\login@2x.png'");
    toolbar.OpenPanel();

    const auto clicked = Clock::now();
    ASSERT_TRUE(toolbar.Click("record_start"));
    const Json::Value move = toolbar.Next("move");
    EXPECT_EQ(move["data"]["status"].asInt(), 1);
    EXPECT_EQ(move["data"]["availScreens"].size(), 1u);
    const Json::Value start = toolbar.Next("clientcmd");
    EXPECT_EQ(start["data"]["cmdtype"].asString(), "c2nw_startrecord");
    EXPECT_EQ(start["id"].asInt(), 60009);

    // Another click at once is the same click.
    ASSERT_TRUE(toolbar.Click("record_start"));
    const bool soon = Clock::now() - clicked < 290ms;
    const Json::Value again = toolbar.Next("clientcmd", 500);
    if (soon) {
        EXPECT_TRUE(again.isNull()) << again;
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(toolbar.Click("record_start"));
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_startrecord");
}

TEST(FloatingToolbar, TheRecordTime) {
    Toolbar toolbar(192);
    toolbar.Show(2);
    // Seconds from the message until the ball's time reads `text`.
    const auto secondsUntil = [&](int event, const std::string& text) {
        const auto posted = Clock::now();
        toolbar.Post(3030, event, 0);
        const Json::Value dump = toolbar.WaitDump(
            [&](const Json::Value& d) { return ControlOf(d, "time_single")["text"].asString() == text; }, 30000);
        EXPECT_EQ(ControlOf(dump, "time_single")["text"].asString(), text);
        return std::chrono::duration<double>(Clock::now() - posted).count();
    };
    EXPECT_GE(secondsUntil(0, "00:00:03"), 2.9);
    EXPECT_GE(secondsUntil(3, "00:00:00"), 1.4);
}

TEST(FloatingToolbar, TheLevelBarShowsVoluMem) {
    {
        Toolbar toolbar(192);
        toolbar.Show(2);
        WriteLevel("57");
        const Json::Value dump =
            toolbar.WaitDump([](const Json::Value& d) { return WidthOf(ControlOf(d, "processbottom")) == 65; });
        EXPECT_EQ(WidthOf(ControlOf(dump, "processbottom")), 65);
        EXPECT_EQ(ControlOf(dump, "processbottom")["image"].asString(), "file='S20\\volume@2x.png' corner='2,2,2,2'");
    }
    Toolbar toolbar(72);
    toolbar.Show(2);
    for (const char* level : {"30", "0", "1", "2"}) {
        WriteLevel(level);
        const bool empty = std::strcmp(level, "30") != 0;
        const Json::Value dump = toolbar.WaitDump([&](const Json::Value& d) {
            const Json::Value bar = ControlOf(d, "processbottom");
            return WidthOf(bar) == (empty ? 0 : 32) && bar["image"].asString().empty() == empty;
        });
        EXPECT_EQ(WidthOf(ControlOf(dump, "processbottom")), empty ? 0 : 32) << level;
    }
}

// The recorder host records the microphone, which hears a 1 kHz tone in
// bursts, and writes its level where the toolbar reads it.
TEST(FloatingToolbar, TheBarMovesWithTheMicrophoneDuringARecording) {
    lumo::test::PulseServer pulse;
    const std::string tone = (lumo::test::TestRoot() / "tone.wav").string();
    int soxExit = -1;
    lumo::test::CommandOutput({"sox", "-n",   "-r",   "48000", "-c",  "2",   "-b", "16",  tone,     "synth",
                               "0.4", "sine", "1000", "vol",   "0.3", "pad", "0",  "0.4", "repeat", "24"},
                              &soxExit);
    ASSERT_EQ(soxExit, 0);
    Toolbar toolbar(192);
    toolbar.Show(2);
    const auto playing = pulse.playToMicrophone(tone);
    ASSERT_TRUE(pulse.waitHeard(lumo::test::PulseServer::kMicrophoneSource));

    lumo::test::ChildProcess::Options options;
    options.stdoutFile = (lumo::test::TestRoot() / "record.out").string();
    options.stderrFile = options.stdoutFile;
    lumo::test::ChildProcess host({(lumo::test::BinDir() / "record").string(), "--recordType=full", "--src=lumo"},
                                  options);
    ASSERT_TRUE(WaitUntil([] { return RunLwin({"rect", "Scrivo"}).exitCode == 0; }, std::chrono::milliseconds(20000)));
    const std::string file = (lumo::test::TestRoot() / "level.mp4").string();
    for (const std::string& command :
         {std::string(R"({"bframe":1,"bitrate":0,"command":0,"control":0,"fps":0,"gop":12,"profile":"",)"
                      R"("scale":0.75,"tune":"","videoQuality":1})"),
          R"({"clickShow":0,"command":1,"file":")" + file +
              R"(","isFollowPpt":0,"lightShow":0,"mouseShow":0,"mouseSize":1,"mp3File":"","recordScreenNum":1})",
          std::string(R"({"command":2})")}) {
        EXPECT_EQ(RunLwin({"copydata", "--timeout", "60000", "Scrivo", command}).exitCode, 0) << command;
    }
    std::set<int> widths;
    const auto until = Clock::now() + 6s;
    while (Clock::now() < until) {
        widths.insert(WidthOf(ControlOf(toolbar.Dump(), "processbottom")));
        std::this_thread::sleep_for(50ms);
    }
    RunLwin({"copydata", "--timeout", "60000", "Scrivo", R"({"command":3})"});
    RunLwin({"post", "Scrivo", "16"});
    host.wait(30000);
    EXPECT_GE(widths.size(), 3u) << "the bar moves";
    EXPECT_GT(*widths.rbegin(), 20) << "and shows a level";
}

TEST(FloatingToolbar, DraggedAlongTheRightEdgeAndReported) {
    Toolbar toolbar(72, {"left", "960/254x1080/286+0+0", "right", "960/254x1080/286+960+0"});
    toolbar.Show(1);
    const Json::Value before = toolbar.Rect();
    ASSERT_EQ(before["x"].asInt(), 910);
    const auto point = [](int x, int y) { return static_cast<long long>(platform::MakePointParam(x, y)); };
    std::this_thread::sleep_for(300ms);  // past the button-up that the toolbar's making counts as
    toolbar.Post(513, 0, point(25, 30));
    toolbar.Post(512, 0, point(25, 30 - 200));
    toolbar.Post(514, 0, point(25, 30));  // the window moved up under the cursor
    const Json::Value move = toolbar.Next("move");
    const Json::Value after = toolbar.Rect();
    EXPECT_EQ(after["x"].asInt(), 910) << "docked at the right edge";
    EXPECT_EQ(after["y"].asInt(), before["y"].asInt() - 200);
    EXPECT_EQ(move["data"]["logoPosition"].asInt(), 0);
    EXPECT_EQ(move["data"]["availScreens"].size(), 3u);
    EXPECT_EQ(move["data"]["availScreens"][1]["left"].asInt(), 960);
    EXPECT_EQ(move["data"]["top"].asInt(), after["y"].asInt());
    EXPECT_TRUE(toolbar.Next("clientcmd", 500).isNull()) << "a drag clicks nothing";
}

TEST(FloatingToolbar, TheAudioSourceWindowAndItsToast) {
    Toolbar toolbar(192);
    toolbar.Show(1);
    toolbar.OpenPanel();
    const Json::Value bar = toolbar.Rect();
    ASSERT_TRUE(toolbar.Click("mixaudio"));
    const Json::Value sub = toolbar.Rect("FloatUIWnd_Sub");
    EXPECT_TRUE(sub["visible"].asBool());
    // Docked at the right edge, the window keeps its right edge on the screen's.
    EXPECT_EQ(sub["x"].asInt(), std::min(bar["x"].asInt() - 92, 1920 - sub["width"].asInt()));
    EXPECT_EQ(sub["x"].asInt() + sub["width"].asInt(), 1920);
    EXPECT_EQ(sub["y"].asInt(), bar["y"].asInt() + 256);

    ASSERT_TRUE(toolbar.Click("AudioRender", "FloatUIWnd_Sub"));
    const auto chosen = Clock::now();
    // Shown with its two seconds to go (one reading of the window).
    const Json::Value toast = toolbar.Dump("floatToast")["window"];
    EXPECT_TRUE(toast["visible"].asBool());
    EXPECT_EQ(toast["timers"]["1625"].asInt(), 2000) << toast;
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_audiorender");
    const Lwin main = RunLwin({"dump", "Velmaro"});
    EXPECT_EQ(ParseDump(main.output)["mainframe"]["remixType"].asInt(), 2) << main.output;
    EXPECT_EQ(toolbar.Dump()["floatbar"]["remixType"].asInt(), 2);
    EXPECT_FALSE(toolbar.Rect("FloatUIWnd_Sub")["visible"].asBool());

    EXPECT_TRUE(WaitUntil([&] { return !toolbar.Rect("floatToast")["visible"].asBool(); }, std::chrono::seconds(30)));
    // Never hidden early; how late a loaded machine hides it is no fault.
    const double shownMs = std::chrono::duration<double, std::milli>(Clock::now() - chosen).count();
    EXPECT_GE(shownMs, 1900);
}

TEST(FloatingToolbar, TheUsersNameAndTheLogOut) {
    Toolbar toolbar(192);
    toolbar.Show(1);
    std::string name = "a";
    for (int i = 0; i < 23; ++i) name += "王";  // 70 bytes
    std::string encoded;
    Poco::URI::encode(name, "", encoded);
    toolbar.Send("recharge",
                 R"({"userId":"u-9","subject":"s","className":"c","phase":"p","userName":")" + encoded + R"("})");
    Json::Value dump =
        toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["userId"].asString() == "u-9"; });
    EXPECT_EQ(ControlOf(dump, "username")["text"].asString(), "a王");
    EXPECT_EQ(ControlOf(dump, "username")["attributes"]["tooltip"].asString(), name.substr(0, 61));

    toolbar.Send("loginOut", "{}");
    toolbar.Send("float", R"({"status":0,"isShow":true,"zmPosition":-1})");
    dump = toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["ballState"].asInt() == 0; });
    EXPECT_EQ(dump["floatbar"]["userId"].asString(), "");
    EXPECT_EQ(ControlOf(dump, "uisingle")["image"].asString(), "file='S20\\logo_bk@2x.png'");
}

}  // namespace

namespace {

std::vector<std::string> ItemNames(const Json::Value& menu, bool enabledOnly = false) {
    std::vector<std::string> names;
    for (const Json::Value& item : menu["menu"]["items"]) {
        if (!enabledOnly || item["enabled"].asBool()) names.push_back(item["name"].asString());
    }
    return names;
}

// The right click's menu and the tray's, read and chosen from outside.

TEST(FloatingToolbar, TheContextAndTrayMenus) {
    Toolbar toolbar(192);
    toolbar.Show(1);
    std::this_thread::sleep_for(1000ms);  // a menu a second, counted from the toolbar's making
    toolbar.Post(517, 0, static_cast<long long>(platform::MakePointParam(10, 10)));
    Json::Value menu;
    ASSERT_TRUE(WaitUntil([&] { return !(menu = toolbar.DumpIfShown("MenuWnd"))["menu"].isNull(); }, 30s));
    const std::vector<std::string> loggedOut = ItemNames(menu);
    ASSERT_GE(loggedOut.size(), 5u);
    EXPECT_EQ(loggedOut[1], "entrywebsite");
    EXPECT_EQ(loggedOut[3], "encheck");
    EXPECT_EQ(loggedOut[4], "feedback");

    toolbar.Send("recharge", R"({"userId":"u-1","subject":"s","className":"c","phase":"p","userName":"T"})");
    toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["userId"].asString() == "u-1"; });
    std::this_thread::sleep_for(1000ms);
    toolbar.Post(517, 0, static_cast<long long>(platform::MakePointParam(10, 10)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto names = ItemNames(menu = toolbar.DumpIfShown("MenuWnd"));
            return std::find(names.begin(), names.end(), "logout") != names.end();
        },
        30s));
    // No upload list to ask: nothing to start or pause.
    const std::vector<std::string> enabled = ItemNames(menu, true);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "startupload"), 0);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "pauseupload"), 0);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "set"), 1);
    ASSERT_TRUE(toolbar.Click("area", "MenuWnd"));
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_area");
    EXPECT_EQ(toolbar.Dump()["floatbar"]["areaMode"].asInt(), 1);
    EXPECT_EQ(RunLwin({"rect", "MenuWnd"}).exitCode, 2) << "a choice closes the menu";

    // The tray's menu opens up and left of the pointer and offers full screen
    // now; taller than the screen above the pointer, it starts at the
    // screen's top.
    ASSERT_EQ(toolbar.display.run({"xdotool", "mousemove", "1500", "1000"}), 0);
    toolbar.Post(1025, 0, 517, "Velmaro");
    ASSERT_TRUE(WaitUntil([&] { return !(menu = toolbar.DumpIfShown("MenuWnd"))["menu"].isNull(); }, 30s));
    EXPECT_EQ(menu["menu"]["alignment"].asInt(), 24);
    const Json::Value place = toolbar.Rect("MenuWnd");
    EXPECT_EQ(place["x"].asInt() + place["width"].asInt(), 1500);
    EXPECT_GT(place["height"].asInt(), 1000);
    EXPECT_EQ(place["y"].asInt(), 0);
    const auto tray = ItemNames(menu);
    EXPECT_NE(std::find(tray.begin(), tray.end(), "fullscreen"), tray.end());
    EXPECT_EQ(menu["menu"]["items"][6]["icon"].asString(), "S10\\uploadList@2x.png");
}

// The camera button of the recording panel asks the web page to open the camera.
TEST(FloatingToolbar, TheCameraOfTheRecordingPanel) {
    Toolbar toolbar(96);
    toolbar.Show(2);
    toolbar.OpenPanel();
    ASSERT_TRUE(toolbar.Click("camelinrecord"));
    const auto datagram = toolbar.client.nextWith("c2nw_cameraOperate", 10000);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->text, R"({"data":{"cmdtype":"c2nw_cameraOperate","type":1},"id":60009,"req":"clientcmd"})");
}

// The upload list's progress (1235 to the main window) reaches the toolbar
// as 1246, of either class.
TEST(FloatingToolbar, TheUploadProgress) {
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        Toolbar toolbar(dpi);
        toolbar.Show(1);
        toolbar.Post(1246, 20, 256);
        Json::Value dump = toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["uploadPercent"] == 20; });
        EXPECT_EQ(NumberAttribute(ControlOf(dump, "ringf_single"), "value"), 360);
        EXPECT_EQ(NumberAttribute(ControlOf(dump, "progress1_single"), "value"), 20);
        EXPECT_TRUE(ControlOf(dump, "progress1_single")["shown"].asBool());
        EXPECT_TRUE(ControlOf(dump, "ringf_single")["shown"].asBool());

        toolbar.Post(1235, 33, 256, "Velmaro");
        dump = toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["uploadPercent"] == 33; });
        EXPECT_EQ(NumberAttribute(ControlOf(dump, "ringf_single"), "value"), 33);
        EXPECT_EQ(toolbar.Dump()["floatbar"]["uploadPercent"].asInt(), 33);
    }
}

}  // namespace

namespace {

// The first-use hint: the guide that message 1228 shows beside a point and
// hides three seconds later, and the web page's texts at their points.
TEST(FloatingToolbar, TheGuideTip) {
    Toolbar toolbar(192);
    const auto posted = Clock::now();
    toolbar.Post(1228, 300, 400, "Velmaro");
    Json::Value place;
    // Shown first, then placed: the place once it came.
    ASSERT_TRUE(WaitUntil(
        [&] {
            place = toolbar.Rect("GuardTipWnd");
            return place["visible"].asBool() && place["topmost"].asBool();
        },
        5s));
    EXPECT_EQ(place["x"].asInt(), 310);
    EXPECT_EQ(place["y"].asInt(), 300);
    EXPECT_TRUE(place["topmost"].asBool());
    EXPECT_EQ(ControlOf(toolbar.Dump("GuardTipWnd"), "tiptext")["text"].asString(), "点我可以直接开始录制哦~");
    ASSERT_TRUE(WaitUntil([&] { return !toolbar.Rect("GuardTipWnd")["visible"].asBool(); }, 6s));
    const double shown = std::chrono::duration<double>(Clock::now() - posted).count();
    EXPECT_GE(shown, 2.9);

    struct Case {
        const char* data;
        const char* text;
        int x, y;
    } cases[] = {
        {R"({"msg":"%E4%B8%AD","x":5,"y":200})", "中", 5, 200},
        {R"({"msg":"a%4","x":"6","y":201,"isExistNext":1})", "a%4", 6, 201},  // no byte read past the text
        {R"({})", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        toolbar.Send("guidTip", c.data);
        ASSERT_TRUE(WaitUntil(
            [&] {
                place = toolbar.Rect("GuardTipWnd");
                return place["x"].asInt() == c.x && place["y"].asInt() == c.y && place["visible"].asBool();
            },
            5s))
            << place;
        const Json::Value tip = toolbar.Dump("GuardTipWnd");
        EXPECT_EQ(ControlOf(tip, "tiptext")["text"].asString(), c.text);
        EXPECT_EQ(ControlOf(tip, "iknow")["text"].asString(), "赶快试一试");
    }
    // "x" without "y" is refused before the tip moves.
    toolbar.Send("guidTip", R"({"msg":"b","x":9})");
    toolbar.Send("guidTip", R"({"msg":"c","x":11,"y":12})");
    ASSERT_TRUE(WaitUntil([&] { return toolbar.Rect("GuardTipWnd")["x"].asInt() == 11; }, 5s));
    EXPECT_EQ(ControlOf(toolbar.Dump("GuardTipWnd"), "tiptext")["text"].asString(), "c");
    const std::string log = toolbar.program.log();
    const std::size_t refused = log.find(R"("msg":"b","x":9)");
    ASSERT_NE(refused, std::string::npos) << log;
    const std::size_t lineStart = log.rfind('\n', refused);
    EXPECT_NE(log.substr(lineStart, refused - lineStart).find("Parse Received message"), std::string::npos)
        << log.substr(lineStart, 300);
}

}  // namespace
