// The update prompt in this process: what it says for each answer, which
// layout the DPI picks, and which buttons end the system (recorded by a
// stand-in of the ending) or only close it.
#include <gtest/gtest.h>

#include <optional>

#include "common/app/tests/ProgramFolder.h"
#include "platform/ui/SkinFiles.h"
#include "service/windows/UpdateUIWnd.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WindowDump.h"

namespace {

class UpdateUIWndTest : public testing::Test {
protected:
    UpdateUIWndTest() {
        std::filesystem::copy(lumo::test::SourceDir() / "skin", program.file("skin"),
                              std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
    }
    ~UpdateUIWndTest() override { platform::ui::SkinFiles::setInstanceFolder({}); }

    std::unique_ptr<UpdateUIWnd> Make(bool enforce, bool hasUpdate, int dpi = 96) {
        return std::make_unique<UpdateUIWnd>(0, 4321, enforce, hasUpdate, dpi,
                                             [this](platform::ProcessId client) { ended = client; });
    }
    static std::string Text(const UpdateUIWnd& window, const std::string& name) {
        return lumo::test::ControlOf(lumo::test::ParseDump(window.dumpState()), name)["text"].asString();
    }

    lumo::test::ProgramFolder program;
    std::optional<platform::ProcessId> ended;
};

TEST_F(UpdateUIWndTest, TheTextsTellTheAnswer) {
    struct Case {
        bool enforce, hasUpdate;
        const char* info;
        const char* title;
    } const cases[] = {
        {true, true, "检测到软件有强制更新，是否现在更新？", "Lumora自动更新"},
        {false, true, "检测到软件有可选更新，是否现在更新？", "Lumora自动更新"},
        {false, false, "当前软件版本已是最新版本，无需更新", "自动更新"},
        {true, false, "当前软件版本已是最新版本，无需更新", "自动更新"},
    };
    for (const Case& c : cases) {
        auto window = Make(c.enforce, c.hasUpdate);
        EXPECT_EQ(Text(*window, "info"), c.info);
        EXPECT_EQ(Text(*window, "title"), c.title);
        EXPECT_TRUE(window->isTopmost());
        EXPECT_EQ(window->title(), "Lumora自动更新");
    }
}

TEST_F(UpdateUIWndTest, TheDpiPicksTheLayout) {
    EXPECT_EQ(Make(false, true, 144)->rect().width, 400);
    EXPECT_EQ(Make(false, true, 192)->rect().width, 800);
}

TEST_F(UpdateUIWndTest, OnlyACompulsoryUpdateOrAnAcceptedOneEndsTheSystem) {
    struct Case {
        bool enforce, hasUpdate;
        const char* button;
        bool endsSystem;
    } const cases[] = {
        {true, true, "btn_cancel", true},  {true, true, "btn_close", true}, {false, true, "btn_cancel", false},
        {false, true, "btn_close", false}, {false, false, "btn_ok", false}, {true, false, "btn_cancel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.enforce ? " enforce" : "") + (c.hasUpdate ? " update" : ""));
        ended.reset();
        auto window = Make(c.enforce, c.hasUpdate);
        ASSERT_TRUE(window->click(c.button));
        if (c.endsSystem) {
            EXPECT_EQ(ended, platform::ProcessId(4321));
            EXPECT_FALSE(window->isVisible());
        } else {
            EXPECT_TRUE(lumo::test::Pump([&] { return !window->exists(); }));
            EXPECT_FALSE(ended.has_value());
        }
    }
}

}  // namespace
