// The menu window: items from its layout and from the program, placement
// by alignment, and the name of a chosen item posted to its target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/MenuWnd.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/MessageQueue.h"
#include "tests/support/TestFolders.h"

namespace {

using platform::ui::MenuWnd;

// The window a menu reports to.
class Target : public platform::Window {
public:
    Target() { create("MenuTarget", "target"); }
    ~Target() override {
        if (exists()) destroy();
    }
    std::vector<std::string> chosen;

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id == MenuWnd::kMenuClick) {
            const auto* name = handedOver<std::string>();
            chosen.push_back(name != nullptr ? *name : "(none)");
        }
        return Window::handleMessage(id, wParam, lParam);
    }
};

void Drain() {
    platform::Message message;
    while (platform::MessageQueue::current().peekMessage(message)) platform::MessageQueue::current().dispatch(message);
}

class MenuWndTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ui::SkinFiles::setInstanceFolder(lumo::test::SourceDir() / "platform/ui/tests"); }
    void TearDown() override { platform::ui::SkinFiles::setInstanceFolder({}); }
    Target target;
};

TEST_F(MenuWndTest, PlacedAtThePointByItsAlignment) {
    struct Case {
        int alignment;
        int x, y;
    } cases[] = {
        {MenuWnd::kLeft | MenuWnd::kTop, 500, 400},
        {MenuWnd::kRight | MenuWnd::kBottom, 500 - 120, 400 - 72},
        {MenuWnd::kRight, 500 - 120, 400},
        {MenuWnd::kLeft | MenuWnd::kTop | MenuWnd::kBottom, 500, 400 - 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        MenuWnd menu("SampleMenu.xml");
        menu.Init(target.handle(), 500, 400, c.alignment);
        EXPECT_EQ(menu.rect(), (platform::Rect{c.x, c.y, 120, 72}));
        EXPECT_TRUE(menu.isVisible());
        EXPECT_TRUE(menu.isTopmost());
        EXPECT_EQ(platform::Window::foreground(), menu.handle());
    }
}

TEST_F(MenuWndTest, ItemsInsertedByPositionAndChosenByName) {
    MenuWnd menu("SampleMenu.xml");
    menu.Init(target.handle(), 0, 0, MenuWnd::kLeft | MenuWnd::kTop);
    menu.InsertItem(1, "inserted", "Inserted");
    menu.InsertSeparator(3, "line", "#FFF0F0F3");
    menu.InsertItem(99, "last", "Last");
    menu.ItemAt(0)->setEnabled(false);
    menu.ResizeMenu();
    ASSERT_EQ(menu.ItemCount(), 6);
    std::vector<std::string> names;
    for (int i = 0; i < menu.ItemCount(); ++i) names.push_back(menu.ItemAt(i)->name());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "inserted", "second", "line", "third", "last"}));
    EXPECT_EQ(menu.rect().height, 6 * 24);
    EXPECT_EQ(menu.ItemAt(99), nullptr);

    // A disabled item and a separator choose nothing.
    menu.click("first");
    menu.click("line");
    Drain();
    EXPECT_TRUE(target.chosen.empty());
    EXPECT_TRUE(menu.exists());

    EXPECT_TRUE(menu.click("inserted"));
    Drain();
    EXPECT_EQ(target.chosen, std::vector<std::string>{"inserted"});
    EXPECT_FALSE(menu.exists()) << "a choice closes the menu";
}

}  // namespace
