// The reminder windows: each message becomes one "strongRemind" to the
// web-page client on loopback, the others send nothing, and closing a
// window only hides it; the disk-space note is seen for six seconds.
#include <gtest/gtest.h>

#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/ui/SkinFiles.h"
#include "service/core/processes/PeerPorts.h"
#include "service/windows/ReminderWindows.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using namespace std::chrono_literals;

class ReminderWindowsTest : public testing::Test {
protected:
    ReminderWindowsTest() {
        std::filesystem::copy(lumo::test::SourceDir() / "skin", program.file("skin"),
                              std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
        WebClientPort = webClient.port();
    }
    ~ReminderWindowsTest() override {
        platform::ui::SkinFiles::setInstanceFolder({});
        WebClientPort = 55885;
    }

    lumo::test::XvfbDisplay display{1920, 1080};
    lumo::test::ProgramFolder program;
    lumo::test::LoopbackSocket webClient;
};

TEST_F(ReminderWindowsTest, EachKindIsOneReminderOfItsWord) {
    DiskSpaceUIWnd disk(0);
    RecordMsgTipWnd record(0);
    SoundCheckUIWnd sound(0);
    struct Case {
        const platform::Window& window;
        platform::MessageId message;
        platform::WParam wParam;
        const char* sent;  // null: nothing
    } cases[] = {
        {disk, 1626, 812,
         R"({"data":{"data":"812","remindType":"diskSpaceNotEnough"},"id":60009,"req":"strongRemind"})"},
        {disk, 1626, 0, R"({"data":{"data":"0","remindType":"diskSpaceNotEnough"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 1, R"({"data":{"remindType":"micLowPower"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 2, R"({"data":{"remindType":"micDisConnect"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 3, R"({"data":{"remindType":"netException"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 4, R"({"data":{"remindType":"memShortage"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 5, R"({"data":{"remindType":"diskCacheShortage"},"id":60009,"req":"strongRemind"})"},
        {record, 1263, 6, nullptr},
        {record, 4025, 0, R"({"data":{"remindType":"micConnect"},"id":60009,"req":"strongRemind"})"},
        {sound, 6034, 6035, R"({"data":{"remindType":"noAudio"},"id":60009,"req":"strongRemind"})"},
        {sound, 6034, 6036, R"({"data":{"remindType":"audioIsLittle"},"id":60009,"req":"strongRemind"})"},
        {sound, 6034, 6040, R"({"data":{"remindType":"isNotQorvane"},"id":60009,"req":"strongRemind"})"},
        {sound, 6034, 6037, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
        c.window.post(c.message, c.wParam);
        lumo::test::Drain();
        if (c.sent != nullptr) {
            EXPECT_EQ(webClient.next(3s), c.sent);
        } else {
            EXPECT_EQ(webClient.next(200ms), std::nullopt);
        }
        // Only the disk-space note shows itself; the others stay hidden.
        EXPECT_EQ(c.window.isVisible(), &c.window == &disk && c.sent != nullptr);
    }
    EXPECT_EQ(disk.LastFreeMegabytes(), 0);

    // Closed, the windows stay and go on relaying.
    for (const platform::Window* window :
         {static_cast<const platform::Window*>(&disk), static_cast<const platform::Window*>(&sound)}) {
        window->post(platform::WM_CLOSE);
    }
    lumo::test::Drain();
    EXPECT_TRUE(disk.exists());
    EXPECT_TRUE(sound.exists());
    sound.post(6034, 6035);
    lumo::test::Drain();
    EXPECT_EQ(webClient.next(3s), R"({"data":{"remindType":"noAudio"},"id":60009,"req":"strongRemind"})");
    // Above the task bar in the bottom-right corner of the screen.
    EXPECT_EQ(disk.rect().x, 1920 - 346);
    EXPECT_EQ(disk.rect().y, 1080 - 134);
}

// The teacher's answers to the sound reminder go to the owner.
TEST_F(ReminderWindowsTest, TheSoundReminderTellsItsOwnerTheAnswer) {
    struct Owner : platform::Window {
        std::vector<platform::MessageId> answers;
        platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam,
                                        platform::LParam lParam) override {
            if (id == SoundCheckUIWnd::kStopWarnings || id == SoundCheckUIWnd::kGoOn) answers.push_back(id);
            return Window::handleMessage(id, wParam, lParam);
        }
    } owner;
    owner.create("Velmaro", "Lumora");
    SoundCheckUIWnd sound(owner.handle());
    sound.show(true);
    EXPECT_TRUE(sound.click("btn_nogive"));
    lumo::test::Drain();
    EXPECT_FALSE(sound.isVisible());
    sound.show(true);
    EXPECT_TRUE(sound.click("btn_close"));
    lumo::test::Drain();
    EXPECT_EQ(owner.answers, (std::vector<platform::MessageId>{6037, 6038}));
    EXPECT_EQ(webClient.next(200ms), std::nullopt);
    owner.destroy();
}

}  // namespace
