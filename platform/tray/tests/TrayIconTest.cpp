#include <gtest/gtest.h>

#include "platform/tray/TrayIcon.h"
#include "platform/window/tests/TestWindows.h"
#include "tests/support/ScopedEnv.h"

namespace {

using platform::TrayIcon;

// Neither a session bus nor an X display: the icon is the model alone.
TEST(TrayIcon, AddedOnceRemovedAndClickedThroughTheOwner) {
    const lumo::test::ScopedEnv noDisplay("DISPLAY", "");
    const lumo::test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumo-bus");
    lumo::test::FnWindow main;
    std::vector<platform::LParam> mouse;
    main.onMessage = [&](platform::MessageId id, platform::WParam,
                         platform::LParam l) -> std::optional<platform::LResult> {
        if (id == platform::WM_USER + 1) mouse.push_back(l);
        return std::nullopt;
    };
    main.create("Velmaro", "Lumora");
    {
        TrayIcon icon;
        EXPECT_FALSE(icon.click(platform::WM_LBUTTONUP));
        EXPECT_TRUE(icon.create(main.handle(), 107, "Lumora", platform::WM_USER + 1));
        EXPECT_FALSE(icon.create(main.handle(), 107, "Lumora", platform::WM_USER + 1));
        ASSERT_EQ(TrayIcon::shown().size(), 1u);
        EXPECT_EQ(TrayIcon::shown()[0].iconId, 107);
        EXPECT_EQ(icon.tooltip(), "Lumora");
        icon.setTooltip("Lumora 录制中");
        EXPECT_EQ(TrayIcon::shown()[0].tooltip, "Lumora 录制中");

        EXPECT_TRUE(icon.click(platform::WM_LBUTTONUP));
        EXPECT_TRUE(icon.click(platform::WM_RBUTTONUP));
        platform::Message m;
        while (platform::MessageQueue::current().peekMessage(m)) platform::MessageQueue::current().dispatch(m);
        EXPECT_EQ(mouse, (std::vector<platform::LParam>{platform::WM_LBUTTONUP, platform::WM_RBUTTONUP}));

        icon.remove();
        EXPECT_FALSE(icon.exists());
        EXPECT_TRUE(TrayIcon::shown().empty());
        EXPECT_TRUE(icon.create(main.handle(), 107, "Lumora", platform::WM_USER + 1));
    }
    EXPECT_TRUE(TrayIcon::shown().empty()) << "the icon goes with its object";
    main.destroy();
}

}  // namespace
