// The main window in this process: its data folder choice, its start-up
// and shutdown steps, its message loop and the dispatcher frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "platform/ui/SkinFiles.h"
#include "service/core/tests/ProgramFolder.h"
#include "service/mainframe/EventHub.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program.file("skin"));
        fs::copy_file(lumo::test::SourceDir() / "skin" / "MainFrameUI.xml", program.file("skin/MainFrameUI.xml"));
        platform::ui::SkinFiles::setInstanceFolder(program.path());
    }
    void TearDown() override { platform::ui::SkinFiles::setInstanceFolder({}); }

    void Raise(const std::string& word, int id = 1) {
        UDPEventArgs args(word, id, "{}", Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
        EventHub::Instance()->UdpEvent().notify(nullptr, args);
    }

    lumo::test::ProgramFolder program;
    lumo::test::LogCapture log;
};

TEST_F(MainFrameTest, KeepsTheStartParameters) {
    StartupParams params;
    params.userId = "u-1";
    params.courseRecordId = "c-9";
    params.appId = "wyn";
    MainFrameUIWnd window(params);
    EXPECT_EQ(window.GetUserId(), "u-1");
    EXPECT_EQ(MainFrameUIWnd::GetStartParams().appId, "wyn");
    EXPECT_TRUE(log.contains("c-9u-1")) << log.text();
}

TEST_F(MainFrameTest, TheLocalDataFolder) {
    {
        // Neither a registry folder nor "lumo" in the local data: "lumodata" beside the program.
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(program.file("lumodata/local.dat")));
        EXPECT_EQ(platform::Registry().text("Software\\lumoCache", "Cache"), program.file("lumodata").string());
        EXPECT_TRUE(log.contains("local Cache not exist look for new path")) << log.text();
    }
    {
        // The registry's folder is used while it exists.
        const fs::path cache = lumo::test::TestRoot() / "cache";
        fs::create_directories(cache);
        platform::Registry().setText("Software\\lumoCache", "Cache", cache.string());
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(cache / "local.dat"));
    }
    {
        // A registry folder that is gone is replaced by "lumodata".
        platform::Registry().setText("Software\\lumoCache", "Cache", (lumo::test::TestRoot() / "gone").string());
        fs::remove_all(program.file("lumodata"));
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(program.file("lumodata/local.dat")));
        EXPECT_FALSE(fs::exists(lumo::test::TestRoot() / "gone"));
    }
    {
        // Without a registry value, "lumo" of the local data when it exists.
        platform::Registry().deleteValue("Software\\lumoCache", "Cache");
        const fs::path lumo = platform::UserFolders::LocalData() / "lumo";
        fs::create_directories(lumo);
        MainFrameUIWnd window{StartupParams()};
        EXPECT_TRUE(fs::exists(lumo / "local.dat"));
    }
}

TEST_F(MainFrameTest, RunsUntilDestroyedAndDispatchesMeanwhile) {
    MainFrameUIWnd window{StartupParams()};
    window.create(0, "Lumora");
    ASSERT_TRUE(window.exists());
    EXPECT_EQ(platform::Window::findByClass("Velmaro"), window.handle());
    EXPECT_TRUE(window.IsReady());

    Raise("nosuchword");
    Raise("simuclick");
    Raise("keeplive");
    Raise("updateprocess");
    Raise("showCaption");
    // The start-up thread may log in between: look at the dispatcher's lines.
    std::vector<std::string> lines;
    for (const auto& entry : log.entries()) {
        if (entry.text.rfind("接收命令:", 0) == 0) {
            EXPECT_EQ(entry.level, 32) << entry.text;
            lines.push_back(entry.text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"接收命令:999\n", "接收命令:999处理结束\n", "接收命令:4\n",
                                               "接收命令:4处理结束\n"}));

    // Closing only hides it; the end message shuts it down in order.
    window.show(true);
    window.post(platform::WM_CLOSE);
    window.post(MainFrameUIWnd::kEndServiceMessage);
    window.showModal();
    EXPECT_FALSE(window.exists());
    const std::string after = log.text();
    EXPECT_NE(after.find("m_NwReconnizer start"), std::string::npos) << after;
    EXPECT_NE(after.find("DoEventBeforeExit end"), std::string::npos) << after;
}

TEST_F(MainFrameTest, TheObjectUnsubscribesWhenItGoes) {
    {
        MainFrameUIWnd window{StartupParams()};
        window.create(0, "Lumora");
        window.post(MainFrameUIWnd::kEndServiceMessage);
        window.showModal();
    }
    const std::size_t before = log.entries().size();
    Raise("nosuchword");
    EXPECT_EQ(log.entries().size(), before);
}

}  // namespace
