// The floating toolbar in this process, on a private X server: its place
// and states, its clicks and the names it gives the main window, the record
// time, the level bar over the real shared memory, and the reports the web
// page gets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/SharedMemory.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"
#include "service/floatbar/tests/ToolbarFixture.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;
using lumo::test::ToolbarFixture;

namespace {

class FloatUIWndTest : public testing::Test, public ToolbarFixture {
protected:
    // Clicks the ball of an idle toolbar and lets the panel unfold.
    void OpenIdlePanel(FloatUIWnd& toolbar) { ASSERT_TRUE(Unfold(toolbar)); }

    // Writes the level text into the recorder's side of "voluMem".
    static void WriteLevel(const char* text) {
        auto memory = platform::SharedMemory::open("voluMem");
        ASSERT_TRUE(memory);
        std::memcpy(memory->data(), text, std::strlen(text) + 1);
    }

    lumo::test::LogCapture log;
};

TEST_F(FloatUIWndTest, StartsHiddenAsABallAtTheRightEdgeOfThePrimaryMonitor) {
    struct Case {
        int dpi;
        int width, height, step;
        const char* ball;
    } cases[] = {
        {72, 50, 60, 1, "file='S20\\login.png'"},
        {192, 100, 120, 2, "file='S20\\login@2x.png'"},
        {193, 150, 180, 3, "file='S20\\login@3x.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        auto toolbar = Make(c.dpi);
        EXPECT_EQ(toolbar->className(), "FloatUIWnd");
        EXPECT_FALSE(toolbar->isVisible());
        EXPECT_EQ(toolbar->rect(), (platform::Rect{1920 - c.width, static_cast<int>(1080 * 0.618), c.width, c.height}));
        EXPECT_EQ(Dump(*toolbar)["floatbar"]["scaleStep"].asInt(), c.step);
        EXPECT_EQ(Dump(*toolbar)["window"]["timers"]["1001"].asInt(), 500);
        EXPECT_EQ(fs::file_size(program.file("volummem.dat")), 1024u);

        PostState(*toolbar, true, FloatUIWnd::kIdle);
        EXPECT_TRUE(toolbar->isVisible());
        EXPECT_TRUE(toolbar->isTopmost());
        EXPECT_EQ(Control(*toolbar, "uisingle")["image"].asString(), c.ball);
        EXPECT_EQ(toolbar->rect().x, 1920 - c.width);
    }
}

TEST_F(FloatUIWndTest, StateRecordsComeOnlyWithTheMessage) {
    auto toolbar = Make(192);
    // A bare number where the record belongs (as another process can post it) is no record.
    platform::Window::postMessage(toolbar->handle(), FloatUIWnd::kBallState, 0x1234);
    platform::Window::postMessage(toolbar->handle(), FloatUIWnd::kUserName, 0x1234);
    Drain();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(log.contains("message 1250 without its state record dropped")) << log.text();
    EXPECT_TRUE(log.contains("message 1252 without a name dropped")) << log.text();

    PostState(*toolbar, true, FloatUIWnd::kLoggedOut);
    EXPECT_EQ(Control(*toolbar, "uisingle")["image"].asString(), "file='S20\\logo_bk@2x.png'");
    PostState(*toolbar, false, FloatUIWnd::kIdle);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1820, 667, 100, 120}));
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["isShown"].asBool(), false);
}

TEST_F(FloatUIWndTest, ButtonUpsCloserThan300MsAreOneClick) {
    auto toolbar = ShownAt(72, FloatUIWnd::kLoggedOut);
    // A click in state 0: "move" from the button-up, then "float".
    const auto clickReports = [&] {
        std::vector<std::string> reqs;
        toolbar->click("uisingle");
        for (Json::Value r = NextReport(std::chrono::milliseconds(300)); !r.isNull();
             r = NextReport(std::chrono::milliseconds(300))) {
            reqs.push_back(r["req"].asString());
        }
        return reqs;
    };
    EXPECT_EQ(clickReports(), (std::vector<std::string>{"move", "float"}));
    Advance(299);
    EXPECT_EQ(clickReports(), std::vector<std::string>());
    Advance(1);
    EXPECT_EQ(clickReports(), (std::vector<std::string>{"move", "float"}));
}

TEST_F(FloatUIWndTest, IdlePanelButtonsTellTheMainWindow) {
    auto toolbar = ShownAt(192, FloatUIWnd::kIdle);
    OpenIdlePanel(*toolbar);
    EXPECT_EQ(toolbar->rect().height, 600);
    EXPECT_LE(Attribute(*toolbar, "processrelate", "height"), 16);
    struct Case {
        const char* control;
        const char* name;
    } cases[] = {
        {"zmtype", "nozimu"},           {"zmtype", "zimu"},
        {"areatype", "area"},           {"areatype", "fullscreen"},
        {"camelinloagin", "videoOpen"}, {"mainpanel", "openMain"},
        {"record_start", "start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        owner.names.clear();
        ASSERT_TRUE(toolbar->click(c.control));
        Drain();
        EXPECT_EQ(owner.names, std::vector<std::string>{c.name});
        Advance();
    }
    const auto bar = Dump(*toolbar)["floatbar"];
    EXPECT_FALSE(bar["noCaption"].asBool());
    EXPECT_EQ(bar["areaMode"].asInt(), 0);
    EXPECT_EQ(Control(*toolbar, "zmtype")["attributes"]["tooltip"].asString(), "有字幕模式");
    EXPECT_EQ(Control(*toolbar, "camelinloagin")["attributes"]["tooltip"].asString(), "未检测到摄像头");
}

TEST_F(FloatUIWndTest, TheAudioSourceWindowAndItsToast) {
    auto toolbar = ShownAt(192, FloatUIWnd::kIdle);
    toolbar->setRect({1000, 100, 100, 120});  // away from the edges, where the offset fits
    OpenIdlePanel(*toolbar);
    ASSERT_TRUE(toolbar->click("mixaudio"));
    const platform::WindowHandle sub = platform::Window::findByClass("FloatUIWnd_Sub");
    platform::WindowPlacement place;
    ASSERT_EQ(platform::Window::placementOf(sub, place), platform::SendStatus::Ok);
    EXPECT_TRUE(place.visible);
    EXPECT_TRUE(place.topmost);
    EXPECT_EQ(place.rect.x, toolbar->rect().x - 92);
    EXPECT_EQ(place.rect.y, toolbar->rect().y + 256);

    bool clicked = false;
    ASSERT_EQ(platform::Window::clickOn(sub, "AudioRender", clicked), platform::SendStatus::Ok);
    ASSERT_TRUE(clicked);
    Drain();
    EXPECT_EQ(owner.names, std::vector<std::string>{"audiorender"});
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["remixType"].asInt(), 2);
    ASSERT_EQ(platform::Window::placementOf(sub, place), platform::SendStatus::Ok);
    EXPECT_FALSE(place.visible);

    const platform::WindowHandle toast = platform::Window::findByTitle("floatToast");
    ASSERT_EQ(platform::Window::placementOf(toast, place), platform::SendStatus::Ok);
    EXPECT_TRUE(place.visible);
    std::string dump;
    platform::Window::dumpOf(toast, dump);
    EXPECT_NE(dump.find("选择后，录制时只录制电脑内应用的声音。"), std::string::npos);
    EXPECT_NE(dump.find(R"("1625":2000)"), std::string::npos) << dump;

    // The window keeps the type the main window confirmed; it opens with the new choice.
    platform::Window::dumpOf(sub, dump);
    EXPECT_NE(dump.find(R"("floatbar":{"remixType":0})"), std::string::npos) << dump;
    Advance();
    ASSERT_TRUE(toolbar->click("mixaudio"));
    platform::Window::dumpOf(sub, dump);
    EXPECT_NE(dump.find("S20/render_on@2x.png"), std::string::npos);
    EXPECT_NE(dump.find("S20/mix_off@2x.png"), std::string::npos);
}

TEST_F(FloatUIWndTest, TheAudioSourceWindowStaysOnTheToolbarsMonitor) {
    // Docked at the right edge, the offset to the left is too short for the
    // window: it opens with its right edge on the monitor's, at its height.
    struct Case {
        int dpi;
        platform::Rect ball;  // where the ball is before it unfolds
        int x, dy;            // where the window opens: x, and y below the toolbar's top
    } cases[] = {
        {192, {1820, 100, 100, 120}, 1920 - 224, 256},
        {288, {1770, 100, 150, 180}, 1920 - 336, 376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        auto toolbar = ShownAt(c.dpi, FloatUIWnd::kIdle);
        toolbar->setRect(c.ball);
        OpenIdlePanel(*toolbar);
        ASSERT_TRUE(toolbar->click("mixaudio"));
        platform::WindowPlacement place;
        ASSERT_EQ(platform::Window::placementOf(platform::Window::findByClass("FloatUIWnd_Sub"), place),
                  platform::SendStatus::Ok);
        EXPECT_TRUE(place.visible);
        EXPECT_EQ(place.rect.x, c.x);
        EXPECT_EQ(place.rect.y, toolbar->rect().y + c.dy);
    }
}

TEST_F(FloatUIWndTest, RecordingPanelPauseResumeAndStop) {
    auto toolbar = ShownAt(72, FloatUIWnd::kRecording);
    ASSERT_TRUE(toolbar->click("uisingle"));
    ASSERT_TRUE(Pump([&] { return !Dump(*toolbar)["floatbar"]["animating"].asBool(); }));
    EXPECT_EQ(toolbar->rect().height, 220);
    EXPECT_TRUE(Shown(*toolbar, "record_pause"));
    EXPECT_FALSE(Shown(*toolbar, "record_resume"));

    Advance();
    ASSERT_TRUE(toolbar->click("record_pause"));
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["ballState"].asInt(), FloatUIWnd::kPaused);
    EXPECT_TRUE(Shown(*toolbar, "record_resume"));
    // The next pause or resume counts 300 ms after the last one.
    Advance(300);
    ASSERT_TRUE(toolbar->click("record_resume"));
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["ballState"].asInt(), FloatUIWnd::kRecording);
    Advance();
    ASSERT_TRUE(toolbar->click("record_stop"));
    EXPECT_EQ(owner.names, (std::vector<std::string>{"pause", "resume", "stop"}));
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["ballState"].asInt(), FloatUIWnd::kIdle);
    EXPECT_EQ(toolbar->rect().height, 60);
    EXPECT_EQ(Control(*toolbar, "uisingle")["image"].asString(), "file='S20\\login.png'");
}

TEST_F(FloatUIWndTest, ACaptionPanelClickHidesTheToolbarAndSaysSo) {
    auto toolbar = ShownAt(192, FloatUIWnd::kRecording);
    ASSERT_TRUE(toolbar->click("uisingle"));
    ASSERT_TRUE(Pump([&] { return !Dump(*toolbar)["floatbar"]["animating"].asBool(); }));
    Advance();
    ASSERT_TRUE(toolbar->click("zmt"));
    ASSERT_TRUE(Pump([&] { return !owner.names.empty(); }));
    EXPECT_EQ(owner.names, std::vector<std::string>{"expandzm"});
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(toolbar->rect().height, 120);
    EXPECT_EQ(Control(*toolbar, "processrelate")["attributes"]["height"].asString(), "346");
}

TEST_F(FloatUIWndTest, ThePanelFoldsWhenTheFocusGoesElsewhere) {
    ASSERT_EQ(display.run({"xdotool", "mousemove", "100", "100"}), 0);
    auto toolbar = ShownAt(192, FloatUIWnd::kIdle);
    OpenIdlePanel(*toolbar);
    EXPECT_EQ(toolbar->rect().height, 600);
    // From 496 to 16 in steps of 16.
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["animationTicks"].size(), 30u);
    EXPECT_EQ(Attribute(*toolbar, "processrelate", "height"), 16);

    platform::Window elsewhere;
    elsewhere.create("Elsewhere", "elsewhere");
    elsewhere.show();
    elsewhere.activate();
    ASSERT_TRUE(Pump([&] { return toolbar->rect().height == 120; })) << toolbar->rect().height;
    EXPECT_EQ(Attribute(*toolbar, "processrelate", "height"), 496);

    // With the pointer right of the toolbar's left edge and above its
    // bottom, the teacher is still at the toolbar: the panel stays.
    ASSERT_EQ(display.run({"xdotool", "mousemove", "1900", "300"}), 0);
    OpenIdlePanel(*toolbar);
    elsewhere.activate();
    Pump([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(toolbar->rect().height, 600);

    // Collapsed, a change of focus changes nothing.
    ASSERT_TRUE(toolbar->click("login_exp"));
    ASSERT_TRUE(Pump([&] { return toolbar->rect().height == 120; }));
    ASSERT_EQ(display.run({"xdotool", "mousemove", "100", "100"}), 0);
    elsewhere.activate();
    Pump([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_EQ(toolbar->rect().height, 120);
    elsewhere.destroy();
}

TEST_F(FloatUIWndTest, AHiddenToolbarAnimatesNothing) {
    for (const int state : {FloatUIWnd::kIdle, FloatUIWnd::kRecording}) {
        SCOPED_TRACE(state);
        auto toolbar = ShownAt(192, state);
        ASSERT_TRUE(toolbar->click("uisingle"));
        EXPECT_TRUE(Dump(*toolbar)["floatbar"]["animating"].asBool());
        PostState(*toolbar, false, state);
        const Json::Value timers = Dump(*toolbar)["window"]["timers"];
        for (const char* timer : {"1005", "1010", "1011", "1012"}) EXPECT_FALSE(timers.isMember(timer)) << timer;
        EXPECT_FALSE(Dump(*toolbar)["floatbar"]["animating"].asBool());
    }
}

// The open context menu's items as {name, enabled, icon}; null when none is open.
Json::Value MenuItems() {
    const platform::WindowHandle menu = platform::Window::findByClass("MenuWnd");
    if (menu == 0) return Json::Value();
    std::string dump;
    platform::Window::dumpOf(menu, dump);
    return lumo::test::ParseDump(dump)["menu"]["items"];
}

std::vector<std::string> Names(const Json::Value& items, bool enabled) {
    std::vector<std::string> names;
    for (const Json::Value& item : items) {
        if (item["enabled"].asBool() == enabled) names.push_back(item["name"].asString());
    }
    return names;
}

TEST_F(FloatUIWndTest, TheContextMenuByLogInAndRecording) {
    struct Case {
        const char* what;
        int dpi;
        const char* userId;
        bool recording, noCaption;
        int area;
        UploadCounts uploads;
        std::vector<std::string> items, disabled;
        const char* icon;  // of "encheck"
    } cases[] = {
        {"logged out",
         96,
         "",
         false,
         false,
         0,
         {},
         {"openMain", "entrywebsite", "openCache", "encheck", "feedback", "line1", "help", "exit"},
         {},
         "S10\\enCheck.png"},
        {"logged in",
         120,
         "u1",
         false,
         false,
         0,
         {0, 3},
         {"openMain", "entryCourse", "openCache", "nozimu", "area", "line1", "uploadlist", "startupload", "pauseupload",
          "line2", "set", "help", "encheck", "feedback", "line3", "logout", "exit"},
         {"pauseupload"},
         "S10\\enCheck@15x.png"},
        {"recording",
         192,
         "u1",
         true,
         true,
         1,
         {2, 0},
         {"openMain", "entryCourse", "openCache", "zimu", "fullscreen", "line1", "uploadlist", "startupload",
          "pauseupload", "line2", "set", "help", "encheck", "feedback", "line3", "logout", "exit"},
         {"openMain", "openCache", "zimu", "fullscreen", "startupload", "set", "logout"},
         "S10\\enCheck@2x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto toolbar = ShownAt(c.dpi, FloatUIWnd::kIdle);
        const bool recording = c.recording;
        const UploadCounts uploads = c.uploads;
        toolbar->SetMenuContext({[recording] { return recording; }, [uploads] { return uploads; }});
        toolbar->SetUserId(c.userId);
        toolbar->SetTranslateType(c.noCaption);
        toolbar->SetAreaType(c.area);
        Advance(1000);
        toolbar->send(platform::WM_RBUTTONUP, 0, platform::MakePointParam(10, 10));
        const Json::Value items = MenuItems();
        std::vector<std::string> all;
        for (const Json::Value& item : items) all.push_back(item["name"].asString());
        EXPECT_EQ(all, c.items);
        EXPECT_EQ(Names(items, false), c.disabled);
        for (const Json::Value& item : items) {
            if (item["name"] == "encheck") {
                EXPECT_EQ(item["icon"].asString(), c.icon);
            }
        }
        EXPECT_TRUE(Dump(*toolbar)["floatbar"]["contextMenu"].asBool());
    }
}

TEST_F(FloatUIWndTest, OneContextMenuASecondAndItsChoice) {
    auto toolbar = ShownAt(192, FloatUIWnd::kIdle);
    toolbar->SetUserId("u1");
    Advance(1000);
    toolbar->send(platform::WM_RBUTTONUP, 0, platform::MakePointParam(10, 10));
    const platform::WindowHandle first = platform::Window::findByClass("MenuWnd");
    ASSERT_NE(first, 0u);
    Advance(999);
    toolbar->send(platform::WM_RBUTTONUP, 0, platform::MakePointParam(10, 10));
    EXPECT_EQ(platform::Window::findByClass("MenuWnd"), first) << "999 ms later: the same menu";
    Advance(1);
    toolbar->send(platform::WM_RBUTTONUP, 0, platform::MakePointParam(10, 10));
    const platform::WindowHandle second = platform::Window::findByClass("MenuWnd");
    EXPECT_NE(second, first);
    EXPECT_FALSE(platform::Window::isWindow(first)) << "replaced";

    // The toolbar sits at the right edge: the menu opens to the cursor's left.
    platform::WindowPlacement place;
    ASSERT_EQ(platform::Window::placementOf(second, place), platform::SendStatus::Ok);
    EXPECT_EQ(place.rect.x + place.rect.width, toolbar->rect().x + 10);
    EXPECT_EQ(platform::Window::foreground(), second);

    bool clicked = false;
    ASSERT_EQ(platform::Window::clickOn(second, "area", clicked), platform::SendStatus::Ok);
    ASSERT_TRUE(clicked);
    Drain();
    EXPECT_EQ(owner.commands, std::vector<int>{20});
    EXPECT_EQ(toolbar->GetAreaType(), 1);
    EXPECT_FALSE(platform::Window::isWindow(second)) << "a choice closes the menu";
}

TEST_F(FloatUIWndTest, TheUploadDisplay) {
    struct Case {
        int state;
        platform::WParam percent;
        platform::LParam bits;
        std::vector<std::string> shown;
        int ring, progress;
    } cases[] = {
        {FloatUIWnd::kIdle, 20, 256, {"progress1_single", "ringf_single"}, 360, 20},
        {FloatUIWnd::kIdle, 25, 256, {"progress1_single", "ringf_single"}, 25, 25},
        {FloatUIWnd::kIdle, 25, 257, {"progress1_single"}, 25, 25},                            // none runs: no ring
        {FloatUIWnd::kIdle, 1ull << 40, 256, {"progress1_single", "ringf_single"}, 100, 100},  // no percent
        {FloatUIWnd::kIdle, 0, 1 << 12, {"progress1_single"}, 0, 100},                         // all ended
        {FloatUIWnd::kRecording, 20, 256, {}, 0, 0},
        {FloatUIWnd::kLoggedOut, 20, 256, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.percent) + " " + std::to_string(c.bits));
        auto toolbar = ShownAt(72, c.state);
        toolbar->send(FloatUIWnd::kUploadProgress, c.percent, c.bits);
        std::vector<std::string> shown;
        for (const char* name : {"progress1", "progress1_single", "ringf", "ringf_single"}) {
            if (Shown(*toolbar, name)) shown.push_back(name);
        }
        EXPECT_EQ(shown, c.shown);
        if (c.ring != 0) {
            EXPECT_EQ(Attribute(*toolbar, "ringf_single", "value"), c.ring);
        }
        if (c.progress != 0) {
            EXPECT_EQ(Attribute(*toolbar, "progress1_single", "value"), c.progress);
        }
    }
    // After all ended, the bar goes 300 ms later.
    auto toolbar = ShownAt(72, FloatUIWnd::kIdle);
    toolbar->send(FloatUIWnd::kUploadProgress, 0, 1 << 12);
    EXPECT_EQ(Dump(*toolbar)["window"]["timers"]["1014"].asInt(), 300);
    ASSERT_TRUE(Pump([&] { return !Shown(*toolbar, "progress1_single"); }));
    EXPECT_FALSE(Dump(*toolbar)["window"]["timers"].isMember("1014"));
    EXPECT_TRUE(log.contains("upload percent 1099511627776 taken as 100")) << log.text();
}

TEST_F(FloatUIWndTest, TheUploadStateIsReportedOncePerChange) {
    auto toolbar = ShownAt(72, FloatUIWnd::kIdle);
    toolbar->killTimer(1008);  // the test drives it
    toolbar->SetUploadStatus(0, "u1");
    EXPECT_EQ(webClient.next(std::chrono::seconds(5)).value_or(""),
              R"({"data":{"uploadStatus":true,"uploadUserId":"u1"},"id":60009,"req":"uploadStatus"})");
    toolbar->SetUploadStatus(99, "u1");
    EXPECT_FALSE(webClient.next(std::chrono::milliseconds(200))) << "still uploading";
    toolbar->send(FloatUIWnd::kUploadProgress, 40, 256);
    toolbar->send(platform::WM_TIMER, 1008);
    EXPECT_EQ(Control(*toolbar, "uisingle")["attributes"]["tooltip"].asString(), "正在上传文件");
    EXPECT_FALSE(webClient.next(std::chrono::milliseconds(200)));
    toolbar->send(FloatUIWnd::kUploadProgress, 0, 1 << 12);
    toolbar->send(platform::WM_TIMER, 1014);
    toolbar->send(platform::WM_TIMER, 1008);
    EXPECT_EQ(webClient.next(std::chrono::seconds(5)).value_or(""),
              R"({"data":{"uploadStatus":false,"uploadUserId":""},"id":60009,"req":"uploadStatus"})");
    EXPECT_EQ(Control(*toolbar, "uisingle")["attributes"]["tooltip"].asString(), "");
    toolbar->send(platform::WM_TIMER, 1008);
    toolbar->SetUploadStatus(-100, "u1");
    EXPECT_FALSE(webClient.next(std::chrono::milliseconds(200))) << "-100 uploads nothing either";
}

TEST_F(FloatUIWndTest, ContextMenuNamesBecomeCommandIds) {
    auto toolbar = ShownAt(192, FloatUIWnd::kIdle);
    for (const char* name : {"nozimu", "area", "logout", "nosuchitem"}) {
        std::string text = name;
        platform::Window::sendMessage(toolbar->handle(), FloatUIWnd::kMenuItem,
                                      reinterpret_cast<platform::WParam>(&text));
    }
    Drain();
    EXPECT_EQ(owner.commands, (std::vector<int>{5, 20, 9}));
    EXPECT_TRUE(toolbar->IsNoCaption());
    EXPECT_EQ(toolbar->GetAreaType(), 1);
}

TEST_F(FloatUIWndTest, RecordTimeCountsWithoutPausesAndSleep) {
    auto toolbar = ShownAt(72, FloatUIWnd::kRecording);
    const auto time = [&] {
        toolbar->send(platform::WM_TIMER, 1013);
        return Control(*toolbar, "time_single")["text"].asString();
    };
    toolbar->send(FloatUIWnd::kRecordEvent, 0);
    EXPECT_EQ(Dump(*toolbar)["window"]["timers"]["1013"].asInt(), 1000);
    Advance(3000);
    EXPECT_EQ(time(), "00:00:03");
    toolbar->send(FloatUIWnd::kRecordEvent, 1);
    Advance(60'000);
    toolbar->send(FloatUIWnd::kRecordEvent, 2);
    toolbar->send(platform::WM_POWERBROADCAST, 4);
    Advance(600'000);
    toolbar->send(platform::WM_POWERBROADCAST, 18);
    Advance(1000);
    EXPECT_EQ(time(), "00:00:04");
    // The web page counts 20 s: more than 4 s apart, so its count is shown.
    toolbar->SetRecordTiming(20);
    EXPECT_EQ(time(), "00:00:20");

    toolbar->send(FloatUIWnd::kRecordEvent, 3);
    EXPECT_FALSE(Dump(*toolbar)["window"]["timers"].isMember("1013"));
    EXPECT_EQ(Dump(*toolbar)["window"]["timers"]["1015"].asInt(), 1500);
    toolbar->send(platform::WM_TIMER, 1015);
    for (const char* label : {"time", "time_single", "time_nzm"}) {
        EXPECT_EQ(Control(*toolbar, label)["text"].asString(), "00:00:00") << label;
    }
}

TEST_F(FloatUIWndTest, TheLevelBarFollowsTheSharedMemory) {
    struct Case {
        int dpi;
        const char* level;
        int width;
    } cases[] = {
        {72, "0", 0},    {72, "1", 0},     {72, "2", 0},    {72, "3", 21}, {72, "57", 40},
        {192, "57", 65}, {192, "100", 80}, {193, "57", 88}, {192, "", 0},  {192, "x7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + c.level);
        auto toolbar = ShownAt(c.dpi, FloatUIWnd::kRecording);
        WriteLevel(c.level);
        ASSERT_TRUE(Pump([&] { return Attribute(*toolbar, "processbottom", "width") == c.width; }))
            << Control(*toolbar, "processbottom");
        ASSERT_TRUE(
            Pump([&] { return Control(*toolbar, "processbottom")["image"].asString().empty() == (c.width == 0); }));
    }
}

TEST_F(FloatUIWndTest, DragsAlongTheRightEdgeAndDocksOnTheMonitorUnderTheCursor) {
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
    auto toolbar = ShownAt(72, FloatUIWnd::kIdle);
    platform::Rect start = toolbar->rect();
    ASSERT_EQ(start.x, 910);  // the primary (first) monitor's right edge
    const auto drag = [&](int dx, int dy) {
        toolbar->send(platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(25, 30));
        toolbar->send(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(25 + dx, 30 + dy));
        const platform::Rect moved = toolbar->rect();
        toolbar->send(platform::WM_LBUTTONUP, 0,
                      platform::MakePointParam(25 + dx - (moved.x - start.x), 30 + dy - (moved.y - start.y)));
        Advance();
        start = toolbar->rect();
    };
    drag(0, -100);
    EXPECT_EQ(toolbar->rect(), (platform::Rect{910, 567, 50, 60}));
    Json::Value report = NextReport();
    EXPECT_EQ(report["req"].asString(), "move");
    EXPECT_EQ(report["data"]["logoPosition"].asInt(), 0);
    // Xvfb keeps its whole screen as a third monitor after the two.
    EXPECT_EQ(report["data"]["availScreens"].size(), 3u);
    EXPECT_EQ(report["data"]["availScreens"][1]["left"].asInt(), 960);
    EXPECT_EQ(report["data"]["top"].asInt(), 567);

    drag(-200, 0);  // sideways only: nothing moves
    EXPECT_EQ(toolbar->rect(), (platform::Rect{910, 567, 50, 60}));
    NextReport();
    drag(0, -567);  // up to the top edge
    EXPECT_EQ(toolbar->rect().y, 0);
    NextReport();
    drag(0, 1040);  // its bottom over the bottom edge
    EXPECT_EQ(toolbar->rect().y, 1020);
    NextReport();
    drag(0, -1500);  // a place on no monitor: it stays
    EXPECT_EQ(toolbar->rect().y, 1020);
    NextReport();

    // The cursor leaves the window over the second monitor while the button is down.
    toolbar->send(platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(25, 30));
    toolbar->send(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(300, 30));
    toolbar->send(platform::WM_MOUSELEAVE);
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1870, 1020, 50, 60}));
    report = NextReport();
    EXPECT_EQ(report["data"]["logoPosition"].asInt(), 1);
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["monitorIndex"].asInt(), 1);

    // A state naming a monitor that is not there docks on monitor 0.
    PostState(*toolbar, true, FloatUIWnd::kIdle, 3);
    EXPECT_EQ(toolbar->rect().x, 910);
}

TEST_F(FloatUIWndTest, KeepOnTopBringsALostBallBack) {
    auto toolbar = ShownAt(72, FloatUIWnd::kIdle);
    toolbar->setRect({3000, 100, 50, 60});
    toolbar->send(platform::WM_TIMER, 1001);
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1870, 540, 50, 60}));

    toolbar->send(FloatUIWnd::kKeepOnTop, 0, 1);
    EXPECT_FALSE(Dump(*toolbar)["window"]["timers"].isMember("1001"));
    toolbar->send(FloatUIWnd::kKeepOnTop, 0, 0);
    EXPECT_EQ(Dump(*toolbar)["window"]["timers"]["1001"].asInt(), 100);
}

TEST_F(FloatUIWndTest, NamesAndHotKeysInTheTooltips) {
    auto toolbar = ShownAt(72, FloatUIWnd::kIdle);
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"Ann", "Ann"}, {"Annabel", "Annabe"}, {"王小明", "王小"}, {"ab王小", "ab王"}};
    for (const Case& c : cases) {
        std::string name = c.name;
        toolbar->send(FloatUIWnd::kUserName, reinterpret_cast<platform::WParam>(&name));
        EXPECT_EQ(Control(*toolbar, "username")["text"].asString(), c.shown);
        EXPECT_EQ(Control(*toolbar, "username")["attributes"]["tooltip"].asString(), c.name);
    }
    platform::Window::postMessage(toolbar->handle(), FloatUIWnd::kHotKeyTip, 1);  // no record: dropped
    Drain();
    EXPECT_TRUE(log.contains("message 6039 without its hot key dropped")) << log.text();
    HotKeyTip tip{0, "S"};
    toolbar->send(FloatUIWnd::kHotKeyTip, reinterpret_cast<platform::WParam>(&tip));
    EXPECT_EQ(Control(*toolbar, "record_pause")["attributes"]["tooltip"].asString(), "暂停录制(CTRL+ALT+S)");
    EXPECT_EQ(Control(*toolbar, "record_resume_nzm")["attributes"]["tooltip"].asString(), "继续录制(CTRL+ALT+S)");
}

}  // namespace
