// The toolbar part: which toolbar the DPI makes, what "float", the log-in
// and the menus do with it, on a private X server with the web page's
// socket on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/events/EventHub.h"
#include "service/floatbar/tests/ToolbarFixture.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/tests/RecognizerDouble.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"

namespace {

using lumo::test::ToolbarFixture;

class ToolbarsTest : public testing::Test, public ToolbarFixture {
protected:
    static UDPEventArgs Request(const char* word, const std::string& data) {
        return UDPEventArgs(word, 7, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
    }
    static UDPEventArgs Float(const std::string& data) { return Request("float", data); }
    static platform::WindowHandle Toolbar() { return platform::Window::findByClass("FloatUIWnd"); }

    lumo::test::LogCapture log;
};

TEST_F(ToolbarsTest, TheDpiChoosesTheToolbar) {
    struct Case {
        int dpi;
        const char* made;
        const char* notMade;
    } cases[] = {{95, "FloatUIWnd", "FloatUIWnd15"},  {96, "FloatUIWnd15", "FloatUIWnd"},
                 {120, "FloatUIWnd15", "FloatUIWnd"}, {144, "FloatUIWnd15", "FloatUIWnd"},
                 {145, "FloatUIWnd", "FloatUIWnd15"}, {240, "FloatUIWnd", "FloatUIWnd15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Toolbars toolbars;
        toolbars.Create(owner.handle(), c.dpi);
        EXPECT_NE(platform::Window::findByClass(c.made), 0u);
        EXPECT_EQ(platform::Window::findByClass(c.notMade), 0u);
        toolbars.PostDisplayState(true, 1, -1);
        toolbars.SetRemixType(2);
        Drain();
        toolbars.Close();
        Drain();
        EXPECT_EQ(platform::Window::findByClass(c.made), 0u) << "closed by the shutdown";
        // Nothing to tell without a toolbar, and nothing fails.
        toolbars.PostDisplayState(true, 1, -1);
        toolbars.SetRemixType(2);
        Drain();
    }

    std::filesystem::remove(program.file("skin/FloatUI@2X.xml"));
    std::filesystem::remove(program.file("skin/FloatUI.xml"));
    Toolbars broken;
    broken.Create(owner.handle(), 192);
    EXPECT_EQ(Toolbar(), 0u);
    EXPECT_TRUE(log.contains("no toolbar: layout")) << log.text();
}

TEST_F(ToolbarsTest, FloatShowsOrHidesTheBall) {
    Toolbars toolbars;
    toolbars.Create(owner.handle(), 192);
    EXPECT_TRUE(toolbars.OnFloat(Float(R"({"status":1,"isShow":true,"zmPosition":-1})")));
    Drain();
    platform::WindowPlacement place;
    ASSERT_EQ(platform::Window::placementOf(Toolbar(), place), platform::SendStatus::Ok);
    EXPECT_TRUE(place.visible);
    EXPECT_TRUE(log.contains("1----1")) << log.text();
    EXPECT_TRUE(toolbars.OnFloat(Float(R"({"status":0,"isShow":false,"zmPosition":0})")));
    Drain();
    ASSERT_EQ(platform::Window::placementOf(Toolbar(), place), platform::SendStatus::Ok);
    EXPECT_FALSE(place.visible);
    for (const char* data : {R"({"status":1,"isShow":true})", R"({"isShow":true,"zmPosition":1})", "[1]"}) {
        EXPECT_ANY_THROW(toolbars.OnFloat(Float(data))) << data;
    }
}

TEST_F(ToolbarsTest, TheUserNameIsCutToWholeCharacters) {
    Toolbars toolbars;
    toolbars.Create(owner.handle(), 72);
    // 70 bytes: "a" and 23 characters of three bytes; 63 bytes would cut the 22nd.
    std::string name = "a";
    for (int i = 0; i < 23; ++i) name += "王";
    toolbars.ShowUser("u-7", name);
    Drain();
    std::string dump;
    ASSERT_EQ(platform::Window::dumpOf(Toolbar(), dump), platform::SendStatus::Ok);
    Json::Value state;
    Json::Reader().parse(dump, state);
    const Json::Value label = Control(state, "username");
    EXPECT_EQ(label["text"].asString(), "a王");
    EXPECT_EQ(label["attributes"]["tooltip"].asString(), name.substr(0, 61));
    EXPECT_EQ(state["floatbar"]["userId"].asString(), "u-7");
    toolbars.SetUserId("");
    ASSERT_EQ(platform::Window::dumpOf(Toolbar(), dump), platform::SendStatus::Ok);
    EXPECT_NE(dump.find(R"("userId":"")"), std::string::npos);
}

TEST_F(ToolbarsTest, MenuNamesChangeTheModesThenRunTheirCommands) {
    Toolbars toolbars;
    toolbars.Create(owner.handle(), 192);
    struct Case {
        const char* name;
        int remix;    // the mix set, -1 none
        int command;  // the command run, -1 none
    } cases[] = {
        {"nozimu", -1, 5},     {"zimu", -1, 4},        {"area", -1, 20},       {"fullscreen", -1, 21},
        {"audiomic", 0, 22},   {"audioall", 1, 23},    {"audiorender", 2, 24}, {"start", -1, 13},
        {"videoOpen", -1, -1}, {"videoClose", -1, -1}, {"nosuchname", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int remix = -1;
        int command = -1;
        toolbars.OnMenuItem(c.name, {[&](int type) { remix = type; }, [&](int id) { command = id; }});
        EXPECT_EQ(remix, c.remix);
        EXPECT_EQ(command, c.command);
    }
    EXPECT_EQ(webClient.next(), R"({"data":{"cmdtype":"c2nw_cameraOperate","type":1},"id":60009,"req":"clientcmd"})");
    EXPECT_EQ(webClient.next(), R"({"data":{"cmdtype":"c2nw_cameraOperate","type":0},"id":60009,"req":"clientcmd"})");
    std::string dump;
    ASSERT_EQ(platform::Window::dumpOf(Toolbar(), dump), platform::SendStatus::Ok);
    // Two toggles of the caption mode, area on and off again.
    EXPECT_NE(dump.find(R"("areaMode":0)"), std::string::npos);
    EXPECT_NE(dump.find(R"("noCaption":false)"), std::string::npos);
}

// The upload list's event reaches the toolbar, which tells the web page
// once per change; its timer reports the end when nothing shows progress.
TEST_F(ToolbarsTest, TheUploadStateOfTheUploadList) {
    Toolbars toolbars;
    toolbars.Create(owner.handle(), 120);
    UploadFloatEventArgs running("u-3", 0);
    EventHub::Instance()->UploadFloatEvent().notify(this, running);
    EXPECT_EQ(webClient.next(),
              R"({"data":{"uploadStatus":true,"uploadUserId":"u-3"},"id":60009,"req":"uploadStatus"})");
    EventHub::Instance()->UploadFloatEvent().notify(this, running);
    // Timer 1008 of the toolbar: no progress shows, so the upload ended.
    Pump([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_EQ(webClient.next(), R"({"data":{"uploadStatus":false,"uploadUserId":""},"id":60009,"req":"uploadStatus"})");
    EXPECT_FALSE(webClient.next(std::chrono::milliseconds(700))) << "once per change";

    bool noCaption = true;
    bool areaMode = true;
    EXPECT_TRUE(toolbars.GetModes(noCaption, areaMode));
    EXPECT_FALSE(noCaption);
    EXPECT_FALSE(areaMode);
    EXPECT_EQ(toolbars.GetUploadCounts().running, 0);
    toolbars.SetUploadCounts([] { return UploadCounts{2, 1}; });
    EXPECT_EQ(toolbars.GetUploadCounts().running, 2);
    toolbars.Close();
    Drain();
    EXPECT_FALSE(toolbars.GetModes(noCaption, areaMode));
    EventHub::Instance()->UploadFloatEvent().notify(this, running);  // no toolbar: nothing, and nothing fails
    EXPECT_FALSE(webClient.next(std::chrono::milliseconds(200)));
}

// The next recording's audio mix and area reach the toolbar; without them
// in the notice the toolbar keeps its own.
TEST_F(ToolbarsTest, TheRecordingsSetUpNoticeReachesTheToolbar) {
    Toolbars toolbars;
    toolbars.Create(owner.handle(), 192);
    SessionState session{StartupParams()};
    RecognizerDouble recognizer;
    CaptionControl captions{recognizer, session};
    RecorderHost host{session};
    RecordStart start{session, host, captions, toolbars};
    struct Case {
        const char* data;
        int remixType, areaMode;
    } const cases[] = {
        {R"({"remixType":2,"areaType":1})", 2, 1},
        {R"({"recordwnd":2})", 2, 1},
        {R"({"remixType":"1","areaType":0})", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(start.OnRemixType(Request("remixType", c.data))) << c.data;
        std::string dump;
        ASSERT_EQ(platform::Window::dumpOf(Toolbar(), dump), platform::SendStatus::Ok);
        const Json::Value bar = lumo::test::ParseDump(dump)["floatbar"];
        EXPECT_EQ(bar["remixType"].asInt(), c.remixType) << c.data;
        EXPECT_EQ(bar["areaMode"].asInt(), c.areaMode) << c.data;
    }
}

}  // namespace
