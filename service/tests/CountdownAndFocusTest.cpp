// The countdown of an area start and the slide show's focus in the running
// service, from outside: the web-page client (webclient_peer) asks, the
// recorder host `record` lets the teacher pick the area with the area picker
// (driven with xdotool), and the windows are read with `lwin dump` and
// which of them has the foreground.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "controls/tests/PickerDriver.h"
#include "platform/window/Window.h"
#include "tests/peers/PeeredService.h"
#include "tests/peers/WindowPeerProcess.h"
#include "tests/support/Lwin.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using lumo::test::BinDir;
using lumo::test::Request;
using namespace std::chrono_literals;

std::string Text(const std::optional<lumo::test::UdpPeer::Datagram>& datagram) {
    return datagram ? datagram->text : "(nothing)";
}

class CountdownAndFocus : public testing::Test, protected lumo::test::PeeredService {
protected:
    ~CountdownAndFocus() override {
        if (HasFailure()) std::cerr << program.log() << "\n";
        if (service) service->stop(SIGTERM, 60000);
    }

    // The countdown window's dump, null when it cannot be read.
    static Json::Value Countdown() {
        const auto dumped = lumo::test::RunLwin({"dump", "DUIMainFrame"});
        return dumped.exitCode == 0 ? lumo::test::ParseDump(dumped.output) : Json::Value();
    }

    lumo::test::XvfbDisplay display{1920, 1080};
};

TEST_F(CountdownAndFocus, AnAreaStartCountsDownInTheMiddleOfThePickedArea) {
    installRecorder();
    program.install(BinDir() / "libZonique.so", "libZonique.so");
    ASSERT_EQ(startService(), "");
    client.send("lumo", Request("hotkeyRegi", 2, R"([{"hotInstall":1,"hotType":1,"asciiCode":83,"hotString":"S"}])"));
    ASSERT_TRUE(client.nextWith("\"hotResult\"", 20000));
    client.send("lumo", Request("remixType", 3, R"({"areaType":1})"));
    client.send("lumo", Request("startConditionReady", 4, "{}"));

    // The teacher picks (100, 200) to (900, 800) and starts.
    zonique::test::PickerDriver picker(display);
    ASSERT_TRUE(picker.waitShown(30000)) << "no area picker";
    picker.drag(100, 200, 900, 800);
    picker.clickBar("start");
    EXPECT_EQ(Text(client.nextWith("\"areaComplete\"", 20000)),
              R"({"data":{"recordContinue":"1"},"id":60009,"req":"areaComplete"})");
    client.send("lumo", Request("recordContinueResponse", 5, R"({"canContinue":1})"));

    // 800 x 600 at (100, 200): the 213-pixel square at (394, 394), its
    // pictures one after the other, beside the strip of the hot keys.
    std::vector<std::string> pictures;
    Json::Value shown;
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            const Json::Value state = Countdown();
            if (!state["window"]["visible"].asBool()) return false;
            shown = state;
            const std::string picture =
                lumo::test::ControlOf(state, "vlayout_background")["attributes"]["bkimage"].asString();
            if (!picture.empty() && (pictures.empty() || pictures.back() != picture)) pictures.push_back(picture);
            return pictures.size() == 3;
        },
        30s, 50ms))
        << testing::PrintToString(pictures);
    EXPECT_EQ(shown["window"]["x"].asInt(), 394);
    EXPECT_EQ(shown["window"]["y"].asInt(), 394);
    EXPECT_EQ(shown["window"]["width"].asInt(), 213);
    EXPECT_TRUE(shown["window"]["topmost"].asBool());
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"file='image\\t_0.png'", "file='image\\t_1.png'", "file='image\\t_2.png'"}));
    const Json::Value strip = lumo::test::ParseDump(lumo::test::RunLwin({"dump", "HotKeyTipUIWnd"}).output);
    EXPECT_EQ(lumo::test::ControlOf(strip, "RecordStartContent")["text"].asString(), "Ctrl+Alt+S");

    // The client may start: the countdown and its strip go.
    EXPECT_EQ(Text(client.nextWith("\"waitStart\"", 30000)),
              R"({"data":{"waitStart":"123"},"id":60001,"req":"waitStart"})");
    EXPECT_TRUE(lumo::test::WaitUntil([] { return !Countdown()["window"]["visible"].asBool(); }, 10s));
    EXPECT_FALSE(
        lumo::test::ParseDump(lumo::test::RunLwin({"dump", "HotKeyTipUIWnd"}).output)["window"]["visible"].asBool());
}

TEST_F(CountdownAndFocus, TheSlideShowGetsTheForegroundBack) {
    ASSERT_EQ(startService(), "");
    const auto slideShow = lumo::test::StartWindowPeer("--class", "paneClassDC");
    const platform::WindowHandle slideShowWindow = platform::Window::findByClass("paneClassDC");
    // The teacher works in another window meanwhile.
    const auto other = lumo::test::StartWindowPeer("--title", "editor");
    ASSERT_EQ(platform::Window::foreground(), platform::Window::findByTitle("editor"));

    client.send("lumo", Request("float", 6, R"({"status":1,"isShow":false,"zmPosition":1})"));
    client.send("lumo", Request("float", 7, R"({"status":1,"isShow":false,"zmPosition":1,"isPptFocus":false})"));
    ASSERT_TRUE(program.waitLog("接收命令:10处理结束", 10000));
    EXPECT_EQ(platform::Window::foreground(), platform::Window::findByTitle("editor"));

    client.send("lumo", Request("float", 8, R"({"status":1,"isShow":false,"zmPosition":1,"isPptFocus":true})"));
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return platform::Window::foreground() == slideShowWindow; }, 10s));
}

}  // namespace
