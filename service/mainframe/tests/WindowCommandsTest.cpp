// The commands of the service's own windows: the hot keys' messages to the
// main window as a stand-in window records them, the toolbar and reminder
// windows on a private X server, the image tool as argv_peer under its name,
// and the web page's socket on loopback.
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/Process.h"
#include "service/core/paths/DataPaths.h"
#include "service/floatbar/tests/ToolbarFixture.h"
#include "service/mainframe/ChildWindows.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/WindowCommands.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Message = std::tuple<platform::MessageId, platform::WParam, platform::LParam>;

class WindowCommandsTest : public testing::Test, public lumo::test::ToolbarFixture {
protected:
    WindowCommandsTest() {
        toolbars.Create(owner.handle(), 95);
        childWindows.Create(owner.handle(), 96);
    }
    ~WindowCommandsTest() override {
        toolbars.Close();
        childWindows.Close();
        Drain();
    }

    static UDPEventArgs Request(const char* word, const std::string& data) {
        return UDPEventArgs(word, 7, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
    }
    // The toolbar's state, once the posted messages were handled.
    static Json::Value ToolbarDump() {
        Drain();
        std::string dump;
        EXPECT_EQ(platform::Window::dumpOf(platform::Window::findByClass("FloatUIWnd"), dump),
                  platform::SendStatus::Ok);
        return lumo::test::ParseDump(dump);
    }
    static std::string ToolbarTip(const std::string& control) {
        return lumo::test::ControlOf(ToolbarDump(), control)["attributes"]["tooltip"].asString();
    }

    SessionState session{StartupParams()};
    Toolbars toolbars;
    ChildWindows childWindows;
    std::vector<Message> sent;    // to the main window, waited for
    std::vector<Message> posted;  // to the main window
    std::set<int> refusedKinds;   // 3028 answers 0 for these
    WindowCommands commands{
        session,
        toolbars,
        childWindows,
        {[this](platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
             sent.emplace_back(id, wParam, lParam);
             return id == WindowCommands::kRegisterHotKey && refusedKinds.count(static_cast<int>(wParam)) == 0 ? 1 : 0;
         },
         [this](platform::MessageId id, platform::WParam wParam) { posted.emplace_back(id, wParam, 0); }}};
};

TEST_F(WindowCommandsTest, HotKeysAreRegisteredInTheirOrderAndAnswered) {
    const std::string kStartTip = "开始录制(CTRL+ALT+";
    const std::string kPauseTip = "暂停录制(CTRL+ALT+";
    struct Case {
        const char* name;
        const char* data;
        std::set<int> refused;
        std::vector<Message> sent;
        std::optional<std::string> answer;
        const char* startKey;  // the toolbar's start tip names it; null: not told
        const char* pauseKey;
    } cases[] = {
        {"the start key",
         R"([{"hotInstall":1,"hotType":1,"asciiCode":83,"hotString":"S"}])",
         {},
         {{3029, 1, 0}, {3028, 1, 83}},
         R"({"data":{"pauseResult":1,"startResult":1},"id":1235,"req":"hotResult"})",
         "S",
         nullptr},
        {"the second key inherits the install",
         R"([{"hotInstall":1,"hotType":1,"asciiCode":65,"hotString":"A"},{"hotType":0,"asciiCode":80,"hotString":"P"}])",
         {},
         {{3029, 1, 0}, {3028, 1, 65}, {3029, 0, 0}, {3028, 0, 80}},
         R"({"data":{"pauseResult":1,"startResult":1},"id":1235,"req":"hotResult"})",
         "A",
         "P"},
        {"one refused key is not shown",
         R"([{"hotInstall":1,"hotType":1,"asciiCode":66,"hotString":"B"}])",
         {1},
         {{3029, 1, 0}, {3028, 1, 66}},
         R"({"data":{"pauseResult":1,"startResult":0},"id":1235,"req":"hotResult"})",
         nullptr,
         nullptr},
        {"of two keys a refused one is shown",
         R"([{"hotInstall":1,"hotType":1,"asciiCode":67,"hotString":"C"},{"hotType":2,"asciiCode":68,"hotString":"D"}])",
         {0, 1},
         {{3029, 1, 0}, {3028, 1, 67}, {3029, 0, 0}, {3028, 0, 68}},
         R"({"data":{"pauseResult":0,"startResult":0},"id":1235,"req":"hotResult"})",
         "C",
         "D"},
        {"a dropped key", R"([{"hotInstall":0,"hotType":1}])", {}, {{3029, 1, 0}}, std::nullopt, nullptr, nullptr},
        {"a dropped key last",
         R"([{"hotInstall":1,"hotType":0,"asciiCode":69,"hotString":"E"},{"hotInstall":0}])",
         {},
         {{3029, 0, 0}, {3028, 0, 69}, {3029, 0, 0}},
         std::nullopt,
         nullptr,
         "E"},
        {"no keys", "[]", {}, {}, std::nullopt, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        refusedKinds = c.refused;
        const std::string startBefore = ToolbarTip("record_start");
        const std::string pauseBefore = ToolbarTip("record_pause");
        EXPECT_TRUE(commands.OnHotkeyRegi(Request("hotkeyRegi", c.data)));
        EXPECT_EQ(sent, c.sent);
        // The answer is sent before the branch returns.
        EXPECT_EQ(webClient.next(c.answer ? 10s : 100ms), c.answer);
        EXPECT_EQ(ToolbarTip("record_start"), c.startKey ? kStartTip + c.startKey + ")" : startBefore);
        EXPECT_EQ(ToolbarTip("record_pause"), c.pauseKey ? kPauseTip + c.pauseKey + ")" : pauseBefore);
    }
}

TEST_F(WindowCommandsTest, MalformedHotKeysStopWhereTheyFailWithoutAnAnswer) {
    sent.clear();
    for (const char* data : {R"({"hotInstall":1})", "[1]", R"([{"hotInstall":1,"hotType":1,"asciiCode":"S"}])",
                             R"([{"hotInstall":1,"hotType":1,"asciiCode":83},"x"])", "not json"}) {
        SCOPED_TRACE(data);
        EXPECT_THROW(commands.OnHotkeyRegi(Request("hotkeyRegi", data)), Poco::Exception);
        EXPECT_EQ(webClient.next(100ms), std::nullopt);
    }
    // The key before the bad element stays registered.
    EXPECT_EQ(sent, (std::vector<Message>{{3029, 1, 0}, {3028, 1, 83}}));
}

TEST_F(WindowCommandsTest, CursorEffectsAreKeptAndHandedToTheImageTool) {
    std::filesystem::copy_file(lumo::test::BinDir() / "argv_peer", program.file("Pictrel"));
    struct Case {
        std::string data;
        int mouseShow, mouseSize, clickShow, lightShow;
    } cases[] = {
        {R"({"mousePoint":"{\"isShow\":1,\"mouseSize\":\"24x\"}","clickEffect":"{\"isShow\":1}"})", 1, 24, 1, 0},
        {R"({"mousePoint":"{\"isShow\":0,\"mouseSize\":\"\"}","highlightEffect":"{\"isShow\":1}"})", 0, 0, 1, 1},
        {R"({"mousePoint":"{\"mouseSize\":\"150%\"}","note":"ends in a backslash \\"})", 0, 150, 1, 1},
        {R"({})", 0, 150, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::filesystem::remove(program.file("Pictrel.argv"));
        EXPECT_TRUE(commands.OnCursorEffect(Request("cursorEffect", c.data)));
        EXPECT_EQ(session.mouseShow, c.mouseShow);
        EXPECT_EQ(session.mouseSize, c.mouseSize);
        EXPECT_EQ(session.clickShow, c.clickShow);
        EXPECT_EQ(session.lightShow, c.lightShow);
        ASSERT_TRUE(lumo::test::WaitUntil([&] { return std::filesystem::exists(program.file("Pictrel.argv")); }, 20s));
        std::ifstream record(program.file("Pictrel.argv"));
        std::vector<std::string> argv;
        for (std::string line; std::getline(record, line);) argv.push_back(line);
        std::string quoted = c.data;
        for (char& ch : quoted) {
            if (ch == '"') ch = '\'';
        }
        EXPECT_EQ(argv, (std::vector<std::string>{program.file("Pictrel").string(), "--src=lumo", "--data=" + quoted}));
        // The next start waits for the end of this tool.
        ASSERT_TRUE(lumo::test::WaitUntil([] { return platform::Process::findByName("Pictrel").empty(); }, 20s));
    }
    // Settings that are no JSON change nothing.
    EXPECT_THROW(commands.OnCursorEffect(Request("cursorEffect", R"({"mousePoint":"24x"})")), Poco::Exception);
    EXPECT_EQ(session.mouseSize, 150);
}

TEST_F(WindowCommandsTest, ToolbarReminderPageAndTraySettings) {
    EXPECT_TRUE(commands.OnCameStatus(Request("CameStatus", R"({"type":1})")));
    EXPECT_EQ(ToolbarDump()["floatbar"]["cameraOn"], 1);
    EXPECT_TRUE(commands.OnCameStatus(Request("CameStatus", R"({"type":3})")));
    EXPECT_TRUE(commands.OnPptTop(Request("pptTop", R"({"bTop":0})")));
    const Json::Value bar = ToolbarDump()["floatbar"];
    EXPECT_EQ(bar["cameraOn"], 0);
    EXPECT_EQ(bar["pptTop"], 0);

    // The sound reminder tells the web page that this is not the classroom microphone.
    EXPECT_TRUE(commands.OnNotQorvane(Request("notQorvane", "{}")));
    Drain();
    EXPECT_EQ(webClient.next(), R"({"data":{"remindType":"isNotQorvane"},"id":60009,"req":"strongRemind"})");

    EXPECT_TRUE(commands.OnSupportPage(Request("supportPage", R"({"m_volumeAction":1})")));
    EXPECT_EQ(session.volumeKeysTurnPages, 1);
    EXPECT_THROW(commands.OnSupportPage(Request("supportPage", "{}")), Poco::Exception);
    EXPECT_EQ(session.volumeKeysTurnPages, 1);

    EXPECT_TRUE(commands.OnTrayVisible(Request("trayvisible", R"({"isShow":1})")));
    EXPECT_TRUE(commands.OnTrayVisible(Request("trayvisible", R"({"isShow":0})")));
    EXPECT_THROW(commands.OnTrayVisible(Request("trayvisible", R"({"show":1})")), Poco::Exception);
    EXPECT_EQ(posted, (std::vector<Message>{{8025, 1, 0}, {8025, 0, 0}}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(WindowCommandsTest, TheDefaultDataFolderIsAnnouncedAndListedLast) {
    std::string root;
    GetDefaultDataRoot(&root);
    ASSERT_FALSE(root.empty());
    EXPECT_TRUE(commands.OnGetDefaultCachePath(Request("getdefaultcachepath", "{}")));
    const auto answer = webClient.next();
    ASSERT_TRUE(answer);
    const auto notice = Poco::JSON::Parser().parse(*answer).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(notice->getValue<std::string>("req"), "changeDefaultPath");
    EXPECT_EQ(notice->getValue<int>("id"), 60009);
    EXPECT_EQ(notice->getObject("data")->getValue<std::string>("defaultPath"), root);
    // The user's first data root: "local.dat" and its folder are made.
    const std::list<std::string> roots = GetLocalDataList();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back(), root);
}

}  // namespace
