// The tray icon on an X desktop whose panel has only an XEmbed system tray:
// a tray built from the protocol in the test takes the icon's window in,
// and the screen shows the icon and takes the real pointer's clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/tray/TrayIcon.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/tests/TestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XEmbedTrayStandIn.h"
#include "tests/support/XvfbDisplay.h"

// Last: Xlib's macros would rename GoogleTest's own names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using lumo::test::ScreenProbe;
using lumo::test::WaitUntil;
using lumo::test::XEmbedTrayStandIn;
using platform::TrayIcon;

constexpr platform::MessageId kNotice = platform::WM_USER + 1;
constexpr std::uint32_t kPanel = 0x404040;  // the tray's own background
constexpr int kIconSize = 32;

// The screen shows the skin's icon at the tray's size over the tray's
// background: the white dot in the middle, the blue disc around it, the
// panel in the clear corner.
bool ShowsTheIcon(const ScreenProbe& screen, const XEmbedTrayStandIn& tray) {
    const int cx = tray.x() + kIconSize / 2;
    return screen.pixel(cx, tray.y() + kIconSize / 2) == 0xFFFFFF &&
           screen.pixel(cx, tray.y() + kIconSize * 23 / 32) == 0x52C6F9 && screen.pixel(tray.x(), tray.y()) == kPanel;
}

bool Mapped(const ScreenProbe& screen, ::Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(screen.display(), window, &attributes) != 0 && attributes.map_state != IsUnmapped;
}

TEST(XEmbedTrayIcon, DocksInTheSystemTrayShowsTheIconAndTakesClicks) {
    lumo::test::XvfbDisplay display(640, 480);
    // A session bus without a watcher: the icon falls back to the X tray.
    lumo::test::SessionBus bus(std::getenv("XDG_RUNTIME_DIR"));
    platform::ui::SkinFiles::setInstanceFolder(lumo::test::SourceDir());
    ScreenProbe screen;
    auto tray = std::make_unique<XEmbedTrayStandIn>(100, 120, kIconSize, kPanel);

    lumo::test::FnWindow owner;
    std::vector<platform::LParam> mouse;
    owner.onMessage = [&](platform::MessageId id, platform::WParam,
                          platform::LParam l) -> std::optional<platform::LResult> {
        if (id == kNotice) mouse.push_back(l);
        return std::nullopt;
    };
    owner.create("Velmaro", "Lumora");
    {
        TrayIcon icon;
        ASSERT_TRUE(icon.create(owner.handle(), 107, "Lumora", kNotice));
        const ::Window window = tray->dock();
        ASSERT_NE(window, 0u) << "no dock request";
        EXPECT_EQ(screen.property(window, "_NET_WM_NAME"), "Lumora");
        EXPECT_EQ(screen.cardinals(window, "_XEMBED_INFO"), (std::vector<long>{0, 1}));

        EXPECT_TRUE(WaitUntil([&] { return ShowsTheIcon(screen, *tray); }, 10s));

        icon.setTooltip("Lumora 录制中");
        EXPECT_TRUE(WaitUntil([&] { return screen.property(window, "_NET_WM_NAME") == "Lumora 录制中"; }, 10s));

        // The real pointer's clicks on the icon reach the owner as a Windows
        // tray reports them.
        screen.moveTo(tray->x() + kIconSize / 2, tray->y() + kIconSize / 2);
        screen.click(1);
        EXPECT_TRUE(lumo::test::Pump([&] { return mouse.size() >= 2; }));
        screen.click(3);
        EXPECT_TRUE(lumo::test::Pump([&] { return mouse.size() >= 4; }));
        EXPECT_EQ(mouse, (std::vector<platform::LParam>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                                                        platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP}));

        // The panel ends: the icon's window is not left on the desktop; the
        // next panel's tray takes it in.
        tray.reset();
        EXPECT_TRUE(WaitUntil([&] { return !Mapped(screen, window); }, 10s));
        tray = std::make_unique<XEmbedTrayStandIn>(300, 200, kIconSize, kPanel);
        EXPECT_EQ(tray->dock(), window);
        EXPECT_TRUE(WaitUntil([&] { return ShowsTheIcon(screen, *tray); }, 10s));

        icon.remove();
        EXPECT_TRUE(WaitUntil([&] { return tray->children() == 0; }, 10s)) << "the icon leaves the tray";
    }
    owner.destroy();
    platform::ui::SkinFiles::setInstanceFolder({});
}

}  // namespace
