// The running service's tray icon on a desktop under a private X server: a
// panel's StatusNotifierWatcher on a private session bus shows it, and the
// panel's clicks open the main page and the tray menu; with no panel at all
// the service runs as before.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/tests/Toolbar.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/SessionBus.h"
#include "tests/support/StatusNotifierWatcherStandIn.h"
#include "tests/support/XEmbedTrayStandIn.h"

using lumo::test::RunLwin;
using lumo::test::ScreenProbe;
using lumo::test::StatusNotifierWatcherStandIn;
using lumo::test::Toolbar;
using lumo::test::WaitUntil;
using lumo::test::XEmbedTrayStandIn;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRoot = 0x00C000;  // the desktop under the windows

// The tray menu opened by the panel's request at the pointer, up and left
// of it, seen in the model and on the screen.
void ExpectTrayMenuAt(const Toolbar& toolbar, const ScreenProbe& screen, int x, int y) {
    Json::Value menu;
    ASSERT_TRUE(WaitUntil([&] { return !(menu = toolbar.DumpIfShown("MenuWnd"))["menu"].isNull(); }, 30s));
    EXPECT_EQ(menu["menu"]["alignment"].asInt(), 24);
    EXPECT_EQ(menu["menu"]["items"][1]["name"].asString(), "entrywebsite");
    const Json::Value place = toolbar.Rect("MenuWnd");
    const int width = place["width"].asInt();
    const int height = place["height"].asInt();
    EXPECT_EQ(place["x"].asInt() + width, x);
    EXPECT_EQ(place["y"].asInt() + height, y);
    ASSERT_GT(width * height, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            int desktop = 0;
            for (const std::uint32_t p : screen.pixels(x - width, y - height, width, height)) desktop += p == kRoot;
            return desktop < width * height / 10;
        },
        10s))
        << "the menu is not on the screen";
}

TEST(TrayOnTheDesktop, APanelShowsTheIconAndItsClicksOpenTheMainPageAndTheMenu) {
    lumo::test::SessionBus bus(lumo::test::TestRoot());
    StatusNotifierWatcherStandIn watcher;
    Toolbar toolbar(96);
    ScreenProbe screen;
    screen.setRootBackground(kRoot);

    toolbar.Send("trayvisible", R"({"isShow":1})");
    const std::string item = watcher.waitForItem(30s);
    ASSERT_FALSE(item.empty()) << "the service's icon never registered";
    EXPECT_EQ(watcher.property(item, "Id").get<std::string>(), "Velmaro");
    EXPECT_EQ(watcher.property(item, "Title").get<std::string>(), "Lumora");
    EXPECT_EQ(watcher.property(item, "ToolTip").get<StatusNotifierWatcherStandIn::ToolTip>().get<2>(), "Lumora");
    EXPECT_FALSE(watcher.property(item, "IconPixmap").get<std::vector<StatusNotifierWatcherStandIn::Pixmap>>().empty());

    // The panel's left click opens the web page's main window.
    watcher.call(item, "Activate", 1500, 1000);
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_openmainwindow");

    // Its menu request opens the tray menu where the pointer clicked.
    ASSERT_EQ(toolbar.display.run({"xdotool", "mousemove", "1500", "1000"}), 0);
    watcher.call(item, "ContextMenu", 1500, 1000);
    ExpectTrayMenuAt(toolbar, screen, 1500, 1000);

    // Hidden again: the icon leaves the bus.
    toolbar.Send("trayvisible", R"({"isShow":0})");
    EXPECT_TRUE(WaitUntil(
        [&] {
            try {
                watcher.property(item, "Title");
                return false;
            } catch (const sdbus::Error&) {
                return true;
            }
        },
        30s));
}

// A session bus without a watcher, and an X system tray: the icon docks
// there, shows the skin's icon, and the real pointer's right click on it
// opens the tray menu there.
TEST(TrayOnTheDesktop, WithOnlyAnXTrayTheIconDocksThereAndItsRightClickOpensTheMenu) {
    lumo::test::SessionBus bus(lumo::test::TestRoot());
    Toolbar toolbar(96);
    ScreenProbe screen;
    screen.setRootBackground(kRoot);
    XEmbedTrayStandIn tray(1600, 1040, 24, 0x404040);
    toolbar.Send("trayvisible", R"({"isShow":1})");
    ASSERT_NE(tray.dock(), 0u) << "no dock request";
    const int x = tray.x() + 12;
    const int y = tray.y() + 12;
    EXPECT_TRUE(WaitUntil([&] { return screen.pixel(x, y) == 0xFFFFFF; }, 10s)) << "the icon is not on the screen";
    screen.moveTo(x, y);
    screen.click(3);
    ExpectTrayMenuAt(toolbar, screen, x, y);
}

// No session bus and no tray: the icon is the model, and the tray notice
// still opens the menu.
TEST(TrayOnTheDesktop, WithoutBusOrTrayTheServiceRunsAsBefore) {
    const lumo::test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS",
                                      "unix:path=" + (lumo::test::TestRoot() / "no-bus").string());
    Toolbar toolbar(96);
    ScreenProbe screen;
    screen.setRootBackground(kRoot);
    toolbar.Send("trayvisible", R"({"isShow":1})");
    toolbar.Show(1);
    ASSERT_EQ(toolbar.display.run({"xdotool", "mousemove", "1400", "900"}), 0);
    toolbar.Post(1025, 0, 517, "Velmaro");
    ExpectTrayMenuAt(toolbar, screen, 1400, 900);
}

}  // namespace
