// The upload list in this process: rows from the upload tool's tasks and
// reports, the teacher's pause, resume and cancel with the upload tool,
// the web-page client and the course web service on loopback, the overall
// progress to the main window, and the log-out.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <variant>

#include "platform/window/Window.h"
#include "service/windows/tests/UploadListFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

using lumo::test::Drain;
using lumo::test::Pump;
using namespace std::chrono_literals;

class TransListTest : public testing::Test, public lumo::test::UploadListFixture {
protected:
    // Clicks the control of the top row, as the mouse would.
    void Click(const std::string& name) {
        ASSERT_TRUE(list.click(name)) << name;
        Drain();
    }
    // Clicks cancel on the top row; while its question runs modally,
    // another thread waits for the box, does `meanwhile` and clicks
    // `button` (none: the box is left to close by itself).
    void Cancel(const std::string& button, const std::function<void()>& meanwhile = {}) {
        std::string dump;
        bool clicked = false;
        std::thread answer([&] {
            platform::WindowHandle box = 0;
            lumo::test::WaitUntil([&] { return (box = platform::Window::findByClass("MsgWnd")) != 0; }, 10s);
            platform::Window::dumpOf(box, dump);
            if (meanwhile) meanwhile();
            if (!button.empty()) platform::Window::clickOn(box, button, clicked);
            // A box left open would hold the test.
            if (!button.empty() && !clicked) platform::Window::postMessage(box, platform::WM_CLOSE);
        });
        Click("cancel");
        answer.join();
        EXPECT_EQ(platform::Window::findByClass("MsgWnd"), 0u);
        EXPECT_EQ(button.empty(), !clicked) << button;
        EXPECT_EQ(lumo::test::ControlOf(lumo::test::ParseDump(dump), "MessageTitle")["text"], "提示");
    }

    lumo::test::LogCapture log;
};

TEST_F(TransListTest, RowsComeOncePerLessonOfTheUserNewestOnTop) {
    UploadTaskInfo first = Task("/lessons/a");
    first.lessonName = "a%2Bb%2Bc";
    UploadTaskInfo big = Task("/lessons/big");
    big.videoSize = 3LL << 30;
    big.totalBytes = 3LL << 30;
    big.uploadedBytes = 3LL << 29;  // half of 3 GiB
    UploadTaskInfo stranger = Task("/lessons/s");
    stranger.userId = "u2";
    UploadTaskInfo again = Task("/lessons/a");
    again.lessonName = "other figures";
    for (const UploadTaskInfo& task : {first, big, stranger, again}) Add(task);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Child(rows[0], UploadRow::kCancel)["attributes"]["userdata"], "/lessons/big");
    EXPECT_EQ(Child(rows[0], UploadRow::kProgress)["attributes"]["userdata"], "50");
    EXPECT_EQ(Child(rows[0], UploadRow::kProgress)["tag"].asUInt64(), (3ULL << 30) + 2000);
    const Json::Value& course = Child(rows[1], UploadRow::kCourse);
    EXPECT_EQ(course["text"], "a+b+c");
    EXPECT_EQ(course["attributes"]["tooltip"], "a+b+c");
    EXPECT_EQ(course["attributes"]["userdata"], "id-/lessons/a");
    // text 1, audio 1, chunk 4 of 10: (4 + 1) × 55 ÷ 10 + 45, truncated.
    EXPECT_EQ(Child(rows[1], UploadRow::kProgress)["attributes"]["value"], "72");
    EXPECT_EQ(Child(rows[1], UploadRow::kStatus)["text"], "等待中...");
    EXPECT_EQ(rows[1]["attributes"]["bkimage"], "file='S10\\bk.png'");
    EXPECT_FALSE(rows[0]["attributes"].isMember("bkimage"));
    EXPECT_FALSE(lumo::test::ControlOf(Dump(), "empty")["visible"].asBool());

    // Without a user every task is another's.
    list.SetUserId("");
    Add(Task("/lessons/c"));
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(TransListTest, ReportsChangeTheRowAsTheUploadGoes) {
    Add(Task("/lessons/a"));
    using List = TransListUIWnd;
    struct Step {
        const char* what;
        platform::MessageId message;
        std::variant<UploadPathRecord, UploadStageResult, UploadProgressInfo> report;
        const char* status;  // "" when hidden
        const char* value;
        const char* timeLeft;
        const char* speed;
    } steps[] = {
        {"preparing", List::kTaskPreparing, UploadPathRecord{"/lessons/a"}, "准备上传...", "72", "", ""},
        {"text done", List::kStageResult, UploadStageResult{"/lessons/a", -2, 1, 0, 10, 0, 0}, "等待中...", "15", "",
         ""},
        {"audio progress", List::kProgress, UploadProgressInfo{"/lessons/a", 50, -1, 10, 30, 3725, 1536}, "", "30",
         "01:02:05", "1.50MB/S"},
        {"video progress", List::kProgress, UploadProgressInfo{"/lessons/a", 50, 2, 10, 60, 0, 1024}, "", "58",
         "00:00:00", "1024KB/S"},
        {"no speed known", List::kProgress, UploadProgressInfo{"/lessons/a", 0, 3, 10, 61, 5, 1048576}, "", "61",
         "00:00:05", ""},
        {"network failure", List::kStageResult, UploadStageResult{"/lessons/a", 3, -1, 13, 61, 0, 0}, "网络异常", "61",
         "", ""},
        {"finished", List::kStageResult, UploadStageResult{"/lessons/a", 9, 1, 0, 100, 3725, 2048}, "上传完成", "100",
         "", ""},
        {"a later report changes nothing", List::kProgress, UploadProgressInfo{"/lessons/a", 10, 0, 10, 5, 9, 9},
         "上传完成", "100", "", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::visit([&](const auto& report) { Post(step.message, report); }, step.report);
        const Json::Value row = Rows().at(0);
        const Json::Value& status = Child(row, UploadRow::kStatus);
        EXPECT_EQ(status["visible"].asBool() ? status["text"].asString() : "", step.status);
        EXPECT_EQ(Child(row, UploadRow::kProgress)["attributes"]["value"], step.value);
        const Json::Value& timeLeft = Child(row, UploadRow::kTimeLeft);
        EXPECT_EQ(timeLeft["visible"].asBool() ? timeLeft["text"].asString() : "", step.timeLeft);
        const Json::Value& speed = Child(row, UploadRow::kSpeed);
        EXPECT_EQ(speed["visible"].asBool() ? speed["text"].asString() : "", step.speed);
    }
    const Json::Value row = Rows().at(0);
    EXPECT_EQ(Child(row, UploadRow::kStatus)["attributes"]["textcolor"], "#33B6F3");
    EXPECT_EQ(Child(row, UploadRow::kTotalTime)["text"], "01:02:05");
    EXPECT_EQ(Child(row, UploadRow::kAverageSpeed)["text"], "2.00MB/S");
    for (int button : {UploadRow::kPause, UploadRow::kResume, UploadRow::kCancel}) {
        EXPECT_FALSE(Child(row, button)["visible"].asBool()) << button;
    }
    EXPECT_EQ(Child(row, UploadRow::kVideoLabel)["attributes"]["textcolor"], "#22B5F6");
}

TEST_F(TransListTest, PauseAndResumeTellTheUploadTool) {
    Add(Task("/lessons/a"));
    Click("pause");
    EXPECT_EQ(uploadTool.next(3s),
              R"({"data":{"controltype":0,"weike":"\/lessons\/a"},"id":60009,"req":"uploadControl"})");
    EXPECT_EQ(Child(Rows().at(0), UploadRow::kStatus)["text"], "暂停中...");
    // A paused row takes no progress until it is resumed.
    Post(TransListUIWnd::kProgress, UploadProgressInfo{"/lessons/a", 50, 2, 10, 60, 10, 100});
    EXPECT_FALSE(Child(Rows().at(0), UploadRow::kSpeed)["visible"].asBool());
    int running = 0, paused = 0;
    list.GetUploadCounts(&running, &paused);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(paused, 1);

    Click("resume");
    EXPECT_EQ(Next(uploadTool)["data"]["controltype"], 1);
    EXPECT_EQ(Child(Rows().at(0), UploadRow::kStatus)["text"], "准备上传...");

    // The toolbar's commands, for every row at once.
    Add(Task("/lessons/b", 0));
    Post(TransListUIWnd::kResumeAll, 0);
    EXPECT_EQ(Next(uploadTool)["data"]["weike"], "/lessons/b");
    Post(TransListUIWnd::kPauseAll, 0);
    EXPECT_EQ(Next(uploadTool)["data"]["controltype"], 0);
    EXPECT_EQ(Next(uploadTool)["data"]["controltype"], 0);
    running = paused = 0;
    list.GetUploadCounts(&running, &paused);
    EXPECT_EQ(paused, 2);
}

TEST_F(TransListTest, CancelAsksFirstAndLooksTheRowUpAgain) {
    web.route("/api/cancelUploadWeike.action", lumo::test::HttpPeer::sink(200, R"({"code":0})"));
    Add(Task("/lessons/a"));

    // Declined: the upload is held while the question is open.
    Cancel("cancel_btn");
    EXPECT_EQ(uploadTool.next(3s), R"({"data":{"pausetype":0,"weike":"\/lessons\/a"},"id":60009,"req":"quickpause"})");
    EXPECT_EQ(Next(webClient)["data"]["uploadStatus"], false);
    EXPECT_EQ(Next(uploadTool)["data"]["pausetype"], 1);
    const Json::Value released = Next(webClient);
    EXPECT_EQ(released["data"]["uploadStatus"], true);
    EXPECT_EQ(released["data"]["uploadUserId"], "u1");
    EXPECT_TRUE(Child(Rows().at(0), UploadRow::kCancel)["visible"].asBool());
    EXPECT_EQ(uploadTool.next(300ms), std::nullopt);

    // Confirmed.
    Cancel("confirm_btn");
    EXPECT_EQ(Next(uploadTool)["data"]["pausetype"], 0);
    EXPECT_EQ(Next(uploadTool)["data"]["pausetype"], 1);
    const Json::Value cancel = Next(uploadTool);
    EXPECT_EQ(cancel["req"], "uploadControl");
    EXPECT_EQ(cancel["data"]["controltype"], 2);
    EXPECT_EQ(Child(Rows().at(0), UploadRow::kStatus)["text"], "已取消");
    const auto calls = web.requestsTo("/api/cancelUploadWeike.action");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].uri.find("type=2&weikeClientId=id-%2Flessons%2Fa&timestamp="), std::string::npos)
        << calls[0].uri;

    // A paused row is not held: nothing goes before the box.
    Add(Task("/lessons/p", 0));
    Cancel("cancel_btn");
    EXPECT_EQ(uploadTool.next(300ms), std::nullopt);
}

TEST_F(TransListTest, TheRowsGoingWhileTheBoxIsOpenCancelsNothing) {
    web.route("/api/cancelUploadWeike.action", lumo::test::HttpPeer::sink(200, R"({"code":0})"));
    for (const char* finishes : {"finished", "log-out"}) {
        SCOPED_TRACE(finishes);
        const std::string path = std::string("/lessons/") + finishes;
        Add(Task(path));
        if (std::string(finishes) == "finished") {
            Cancel("confirm_btn", [&] {
                auto over = std::make_unique<UploadPathRecord>(UploadPathRecord{path});
                platform::Window::postPayload(list.handle(), TransListUIWnd::kTaskOver, over);
                // Handled by the box's loop before the click that follows it.
                std::string ignored;
                platform::Window::dumpOf(list.handle(), ignored);
            });
        } else {
            Cancel("", [&] { list.post(TransListUIWnd::kResetList); });
        }
        Drain();
        // The hold and its release, then nothing more.
        EXPECT_EQ(Next(uploadTool)["data"]["pausetype"], 0);
        EXPECT_EQ(Next(uploadTool)["data"]["pausetype"], 1);
        EXPECT_EQ(uploadTool.next(300ms), std::nullopt);
        while (webClient.next(100ms)) {
        }
    }
    EXPECT_TRUE(web.requestsTo("/api/cancelUploadWeike.action").empty());
    EXPECT_TRUE(Rows().empty());
    const Json::Value empty = lumo::test::ControlOf(Dump(), "empty");
    EXPECT_EQ(empty["text"], "当前没有文件上传哦~");
    EXPECT_TRUE(empty["visible"].asBool());
    EXPECT_FALSE(list.isVisible());
    EXPECT_TRUE(log.contains("the cancel of /lessons/finished is dropped")) << log.text();
}

TEST_F(TransListTest, TheTimerSumsTheItemsForTheMainWindow) {
    Add(Task("/lessons/a"));
    ASSERT_TRUE(Pump([&] { return !owner.progress.empty(); }, 3s));
    // 1000 of 3000 bytes, the sum starting at 1: 100000 ÷ 3001; one pending, running.
    EXPECT_EQ(owner.progress.back(), std::make_pair(platform::WParam{33}, platform::LParam{0x100}));

    web.route("/api/cancelUploadWeike.action", lumo::test::HttpPeer::sink(200, R"({"code":0})"));
    Cancel("confirm_btn");
    owner.progress.clear();
    ASSERT_TRUE(Pump([&] { return !owner.progress.empty(); }, 3s));
    EXPECT_EQ(owner.progress.back().second, 0x1001);
    EXPECT_EQ(lumo::test::ParseDump(list.dumpState())["uploadlist"]["items"].size(), 0u);
    // The timer stopped with the last pending item.
    owner.progress.clear();
    Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(owner.progress.empty());
}

TEST_F(TransListTest, TheWindowOnlyHidesAndTellsWhatTheListHolds) {
    list.post(TransListUIWnd::kShowToFront);
    Drain();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(platform::Window::foreground(), list.handle());
    list.post(platform::WM_CLOSE);
    Drain();
    EXPECT_TRUE(list.exists());
    EXPECT_FALSE(list.isVisible());

    struct Case {
        platform::WParam stage;
        const char* text;
        bool picture;
    } cases[] = {{static_cast<platform::WParam>(-1), "上传列表数据获取中...", false}, {0, "当前用户无上传任务", true}};
    for (const Case& c : cases) {
        list.post(TransListUIWnd::kListStage, c.stage);
        Drain();
        EXPECT_EQ(lumo::test::ControlOf(Dump(), "empty")["text"], c.text);
    }
    EXPECT_TRUE(lumo::test::ControlOf(Dump(), "emptypic")["visible"].asBool());
    // With rows the stage changes nothing.
    Add(Task("/lessons/a"));
    list.post(TransListUIWnd::kListStage, 0);
    Drain();
    EXPECT_FALSE(lumo::test::ControlOf(Dump(), "empty")["visible"].asBool());

    // Another thread counts the rows while they change.
    std::atomic<bool> stop{false};
    std::thread counter([&] {
        while (!stop) {
            int running = 0, paused = 0;
            list.GetUploadCounts(&running, &paused);
        }
    });
    for (int i = 0; i < 50; ++i) Add(Task("/lessons/" + std::to_string(i)));
    stop = true;
    counter.join();
    int running = 0, paused = 0;
    list.GetUploadCounts(&running, &paused);
    EXPECT_EQ(running, 51);
}

TEST_F(TransListTest, TheTitleOpensTheLessonPage) {
    Add(Task("/lessons/a"));
    Click("course");
    EXPECT_EQ(webClient.next(3s),
              R"({"data":{"weikeurl":"http:\/\/course.test\/w?id=id-\/lessons\/a"},"id":60009,"req":"openweikeurl"})");
}

TEST_F(TransListTest, TheCoverClosesWithoutEndingTheLoop) {
    list.post(TransListUIWnd::kShowCover);
    std::thread closer([] {
        platform::WindowHandle cover = 0;
        lumo::test::WaitUntil([&] { return (cover = platform::Window::findByClass("PopWnd")) != 0; }, 10s);
        platform::Window::postMessage(cover, platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    });
    Drain();  // runs the cover modally until it closes
    closer.join();
    EXPECT_EQ(platform::Window::findByClass("PopWnd"), 0u);
    // The thread's loop goes on: a later message is still handled.
    list.post(TransListUIWnd::kShowToFront);
    EXPECT_TRUE(Pump([&] { return list.isVisible(); }, 3s));
}

// Each DPI band has its own list and row layouts: the window, its rows and
// their buttons at the band's scale, the images of the band's size.
TEST_F(TransListTest, EachDpiBandHasItsOwnListAndRowLayouts) {
    struct Band {
        int dpi;
        double scale;
        const char* suffix;
    } bands[] = {{96, 1, ""}, {144, 1.5, "@15x"}, {192, 2, "@2x"}, {240, 2.5, "@25x"}, {288, 3, "@3x"}};
    for (const Band& band : bands) {
        SCOPED_TRACE(band.dpi);
        list.DestroyWnd();
        list.CreateWnd(owner.handle(), band.dpi);
        list.SetUserId("u1");
        Add(Task("/lessons/a"));
        const auto scaled = [&](int size) { return static_cast<int>(size * band.scale); };
        const Json::Value dump = Dump();
        EXPECT_EQ(dump["window"]["width"].asInt(), scaled(600));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["height"].asInt(), scaled(64));
        const Json::Value& pause = Child(rows[0], UploadRow::kPause);
        EXPECT_EQ(pause["width"].asInt(), scaled(20));
        EXPECT_EQ(pause["attributes"]["normalimage"], std::string("S10/pause") + band.suffix + ".png");
        EXPECT_EQ(lumo::test::ControlOf(dump, "btn_close")["attributes"]["normalimage"],
                  std::string("S10/close") + band.suffix + ".png");
    }
}

}  // namespace
