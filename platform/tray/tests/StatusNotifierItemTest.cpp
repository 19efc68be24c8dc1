// The tray icon on a desktop with a StatusNotifierWatcher: a private session
// bus and a panel's watcher built from the protocol read the item back and
// click it as a panel does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/tray/TrayIcon.h"
#include "platform/tray/TrayPresence.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/tests/TestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SessionBus.h"
#include "tests/support/StatusNotifierWatcherStandIn.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::StatusNotifierWatcherStandIn;
using platform::TrayIcon;
using Pixmap = StatusNotifierWatcherStandIn::Pixmap;

constexpr platform::MessageId kNotice = platform::WM_USER + 1;

// The straight ARGB of a pixel of an IconPixmap entry.
std::uint32_t PixelOf(const Pixmap& pixmap, int x, int y) {
    const auto& bytes = pixmap.get<2>();
    const std::size_t at = (static_cast<std::size_t>(y) * pixmap.get<0>() + x) * 4;
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

class StatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::SkinFiles::setInstanceFolder(lumo::test::SourceDir());
        owner.onMessage = [this](platform::MessageId id, platform::WParam,
                                 platform::LParam l) -> std::optional<platform::LResult> {
            if (id == kNotice) mouse.push_back(l);
            return std::nullopt;
        };
        owner.create("Velmaro", "Lumora");
    }
    void TearDown() override {
        owner.destroy();
        platform::ui::SkinFiles::setInstanceFolder({});
    }

    // No X display: the bus alone decides.
    lumo::test::ScopedEnv noDisplay{"DISPLAY", ""};
    lumo::test::SessionBus bus{std::getenv("XDG_RUNTIME_DIR")};
    lumo::test::FnWindow owner;
    std::vector<platform::LParam> mouse;
};

TEST_F(StatusNotifierItemTest, RegistersWithItsIconAndToolTipAndHandsClicksToTheOwner) {
    StatusNotifierWatcherStandIn watcher;
    TrayIcon icon;
    ASSERT_TRUE(icon.create(owner.handle(), 107, "Lumora", kNotice));
    const std::string item = watcher.waitForItem(10s);
    ASSERT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item;
    EXPECT_EQ(watcher.items().size(), 1u);

    EXPECT_EQ(watcher.property(item, "Category").get<std::string>(), "ApplicationStatus");
    EXPECT_EQ(watcher.property(item, "Id").get<std::string>(), "platform_tray_tests");
    EXPECT_EQ(watcher.property(item, "Title").get<std::string>(), "Lumora");
    EXPECT_EQ(watcher.property(item, "Status").get<std::string>(), "Active");
    EXPECT_FALSE(watcher.property(item, "ItemIsMenu").get<bool>());
    const auto tip = watcher.property(item, "ToolTip").get<StatusNotifierWatcherStandIn::ToolTip>();
    EXPECT_EQ(tip.get<2>(), "Lumora");

    // The skin's icon at every size offered: clear corners, the blue disc,
    // the white dot in the middle.
    const auto pixmaps = watcher.property(item, "IconPixmap").get<std::vector<Pixmap>>();
    ASSERT_GE(pixmaps.size(), 3u);
    bool has32 = false;
    for (const Pixmap& pixmap : pixmaps) {
        const int size = pixmap.get<0>();
        ASSERT_EQ(pixmap.get<1>(), size);
        ASSERT_EQ(pixmap.get<2>().size(), static_cast<std::size_t>(size) * size * 4);
        has32 = has32 || size == 32;
        EXPECT_EQ(PixelOf(pixmap, 0, 0) >> 24, 0u) << size;
        EXPECT_EQ(PixelOf(pixmap, size / 2, size / 2), 0xFFFFFFFFu) << size;
        EXPECT_EQ(PixelOf(pixmap, size / 2, size * 23 / 32), 0xFF52C6F9u) << size;
    }
    EXPECT_TRUE(has32);

    // A new tool tip is announced, so that the panel reads it again.
    watcher.listen(item);
    icon.setTooltip("Lumora 录制中");
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] { return watcher.signals("NewToolTip") == 1 && watcher.signals("NewTitle") == 1; }, 10s));
    EXPECT_EQ(watcher.property(item, "Title").get<std::string>(), "Lumora 录制中");
    EXPECT_EQ(watcher.property(item, "ToolTip").get<StatusNotifierWatcherStandIn::ToolTip>().get<2>(), "Lumora 录制中");

    // A panel's left click, middle click and menu request, as a Windows
    // tray reports the buttons: press, then release.
    struct Case {
        const char* method;
        std::vector<platform::LParam> expected;
    };
    const Case cases[] = {
        {"Activate", {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}},
        {"SecondaryActivate", {platform::tray::WM_MBUTTONDOWN, platform::tray::WM_MBUTTONUP}},
        {"ContextMenu", {platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP}},
    };
    for (const Case& c : cases) {
        mouse.clear();
        watcher.call(item, c.method, 300, 200);
        EXPECT_TRUE(lumo::test::Pump([&] { return mouse.size() >= c.expected.size(); })) << c.method;
        EXPECT_EQ(mouse, c.expected) << c.method;
    }

    icon.remove();
    EXPECT_THROW(watcher.property(item, "Title"), sdbus::Error) << "the item leaves the bus with the icon";
    EXPECT_TRUE(TrayIcon::shown().empty());
}

// The panel starts again: the item registers with the new watcher.
TEST_F(StatusNotifierItemTest, AWatcherThatStartsAgainGetsTheItemAgain) {
    auto watcher = std::make_unique<StatusNotifierWatcherStandIn>();
    TrayIcon icon;
    ASSERT_TRUE(icon.create(owner.handle(), 107, "Lumora", kNotice));
    const std::string item = watcher->waitForItem(10s);
    ASSERT_FALSE(item.empty());
    watcher.reset();
    watcher = std::make_unique<StatusNotifierWatcherStandIn>();
    EXPECT_EQ(watcher->waitForItem(10s), item);
    EXPECT_EQ(watcher->property(item, "Title").get<std::string>(), "Lumora");
}

// A bus without a watcher (and no display): the icon is the model alone,
// and clicks through the model still reach the owner.
TEST_F(StatusNotifierItemTest, WithoutAWatcherTheIconStaysAModel) {
    TrayIcon icon;
    ASSERT_TRUE(icon.create(owner.handle(), 107, "Lumora", kNotice));
    ASSERT_EQ(TrayIcon::shown().size(), 1u);
    EXPECT_TRUE(icon.click(platform::WM_RBUTTONUP));
    EXPECT_TRUE(lumo::test::Pump([&] { return !mouse.empty(); }));
    EXPECT_EQ(mouse, std::vector<platform::LParam>{platform::WM_RBUTTONUP});

    // A watcher that comes later is not looked for: the next icon uses it.
    StatusNotifierWatcherStandIn watcher;
    icon.remove();
    ASSERT_TRUE(icon.create(owner.handle(), 107, "Lumora", kNotice));
    EXPECT_FALSE(watcher.waitForItem(10s).empty());
}

}  // namespace
