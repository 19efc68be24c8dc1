// The "updateprocess" notices of a lesson, read back from a socket the way
// the service receives them, with the tick count in the test's hand.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>

#include "common/log/LogSink.h"
#include "platform/TickCount.h"
#include "upload/engine/ProgressTracker.h"
#include "upload/engine/tests/NoticeReceiver.h"

namespace {

using sendrel::test::NoticeReceiver;

std::atomic<std::uint64_t> g_ticks{1000000};

class ProgressTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_ticks = 1000000;
        platform::TickCount::setSource([] { return g_ticks.load(); });
    }
    void TearDown() override { platform::TickCount::setSource({}); }

    static void Advance(std::uint64_t ms) { g_ticks += ms; }

    // A lesson job of `chunks` video chunks and the tracker of its upload,
    // started (its start notice read).
    std::unique_ptr<ProgressTracker> Started(int stage, double text, double audio, double video, int chunks = 10) {
        UploadTaskInfo job;
        job.path = "/lessons/第一课";
        job.course.userId = "u1";
        job.totalchunk = chunks;
        auto tracker = std::make_unique<ProgressTracker>(receiver, job, stage, text, audio, video);
        tracker->ReportStart();
        start = receiver->Next(2000);
        return tracker;
    }

    std::shared_ptr<NoticeReceiver> receiver = std::make_shared<NoticeReceiver>();
    std::optional<NoticeReceiver::Notice> start;
};

TEST_F(ProgressTrackerTest, StartNoticeNamesTheLesson) {
    auto tracker = Started(-2, 10, 20, 70);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->req, "updateprocess");
    EXPECT_EQ(start->id, 1103);
    EXPECT_EQ(start->text,
              "{\"data\":{\"secLeft\":0,\"totalrate\":0,\"transStatus\":0,\"userid\":\"u1\",\"weikeName\":\"第一课\","
              "\"weikePath\":\"\\/lessons\\/第一课\",\"weikeid\":\"第一课\"},\"id\":1103,\"req\":\"updateprocess\"}");
}

// A resumed upload at chunk 5 of 10 with shares 10/20/70 starts at 65 %.
TEST_F(ProgressTrackerTest, ProgressNoticesAreThrottledAndEstimateTheTimeLeft) {
    auto tracker = Started(5, 10, 20, 70);
    ASSERT_TRUE(start);
    EXPECT_EQ(tracker->OverallRate(), 65);

    Advance(600);
    tracker->ReportProgress(50, 1000);
    auto progress = receiver->Next(1000);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->id, 1104);
    EXPECT_EQ(progress->data->getValue<int>("transStatus"), 2);
    EXPECT_DOUBLE_EQ(progress->data->getValue<double>("totalrate"), 68.5);
    // 600 ms for 3.5 points: 100 points take 17142 ms, 16542 of them still to come.
    EXPECT_EQ(progress->data->getValue<int>("secLeft"), 16);
    EXPECT_EQ(progress->data->getValue<int>("curchunk"), 1000);
    EXPECT_EQ(progress->data->getValue<int>("curRate"), 50);
    EXPECT_EQ(progress->data->getValue<int>("totalChunk"), 10);
    EXPECT_EQ(progress->data->getValue<int>("transspeed"), 0);

    struct Step {
        std::uint64_t after;  // ms since the step before
        int rate;
        int bytes;
        std::optional<int> transspeed;  // a notice with this speed, or none
    };
    const Step steps[] = {
        {400, 60, 500000, std::nullopt},  // under 500 ms since the last notice
        {100, 60, 5000000, 4881},         // (5000000 - 1000) / 1024
        {600, 0, 2048, std::nullopt},     // the rate fell to where it started: no estimate
        {600, 10, 1024, -4881},           // a new chunk: fewer bytes than last time
    };
    for (const Step& step : steps) {
        Advance(step.after);
        tracker->ReportProgress(step.rate, step.bytes);
        const auto notice = receiver->Next(step.transspeed ? 1000 : 200);
        ASSERT_EQ(notice.has_value(), step.transspeed.has_value()) << step.bytes;
        if (notice) {
            EXPECT_EQ(notice->data->getValue<int>("transspeed"), *step.transspeed) << step.bytes;
        }
    }
}

TEST_F(ProgressTrackerTest, FinalNoticeByStage) {
    struct Case {
        int stage;
        double text, audio, video;
        bool quiet;
        double totalrate;  // of the final notice
    };
    const Case cases[] = {
        {-1, 10, 20, 70, false, 30},                             // the text and audio parts are done
        {-2, 10, 20, 70, false, 10}, {3, 10, 20, 70, false, 0},  // nothing reported since the start
        {-2, 0, 0, 0, false, 0},                                 // three empty parts: shares 0, never 0 / 0
        {-1, 10, 20, 70, true, 0},                               // quiet: no final notice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        auto tracker = Started(c.stage, c.text, c.audio, c.video, 4);
        ASSERT_TRUE(start);
        tracker->SetQuiet(c.quiet);
        tracker->ReportFinal(-1, 9, 1500, 2048, "/lessons/第一课");
        const auto final = receiver->Next(c.quiet ? 300 : 2000);
        ASSERT_EQ(final.has_value(), !c.quiet);
        if (!final) {
            continue;
        }
        EXPECT_EQ(final->id, 1104);
        EXPECT_DOUBLE_EQ(final->data->getValue<double>("totalrate"), c.totalrate);
        EXPECT_EQ(final->data->getValue<int>("transStatus"), -1);
        EXPECT_EQ(final->data->getValue<int>("retcode"), 9);
        EXPECT_EQ(final->data->getValue<int>("curentchunk"), c.stage);
        EXPECT_EQ(final->data->getValue<int>("secLeft"), 1000);
        EXPECT_EQ(final->data->getValue<int>("totalChunk"), 4);
        EXPECT_EQ(final->data->getValue<int>("totaltime"), 1500);
        EXPECT_EQ(final->data->getValue<int>("totallength"), 2048);
    }
}

TEST_F(ProgressTrackerTest, EmptyPartsReportNoRate) {
    auto tracker = Started(0, 0, 0, 0, 2);
    ASSERT_TRUE(start);
    Advance(1000);
    tracker->ReportProgress(50, 4096);
    EXPECT_FALSE(receiver->Next(300));  // no rise above the start: no estimate, and no NaN
}

TEST_F(ProgressTrackerTest, MessageIdsWrapAfter7501) {
    auto tracker = Started(0, 0, 0, 100, 1);
    ASSERT_TRUE(start);
    std::vector<int> ids;
    for (int i = 1; ids.size() < 6402; ++i) {
        Advance(500);
        tracker->ReportProgress(50, i);
        const auto notice = receiver->Next(1000);
        ASSERT_TRUE(notice) << i;
        ids.push_back(notice->id);
    }
    EXPECT_EQ(ids.front(), 1104);
    EXPECT_EQ(ids[6397], 7501);
    EXPECT_EQ(ids[6398], 1103);
    EXPECT_EQ(ids[6399], 1104);
}

// The watchdog ends the process when the byte count stands still for more
// than 60 s, with its log line written first; moving bytes and answers keep
// it away.
TEST_F(ProgressTrackerTest, WatchdogEndsAStalledUpload) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto tracker = Started(0, 0, 0, 100, 1);
    ASSERT_TRUE(start);
    tracker->ReportProgress(10, 100);
    for (int i = 0; i < 3; ++i) {
        Advance(59000);
        tracker->ReportProgress(10, 200 + i);  // bytes move
    }
    Advance(59000);
    tracker->RefreshWatchdog();  // an answer came
    Advance(59000);
    tracker->ReportProgress(10, 202);
    SUCCEED() << "still running";

    EXPECT_EXIT(
        {
            LogSink::SetNarrowHandler([](int, std::string text) { std::cerr << text; });
            Advance(60001);
            tracker->ReportProgress(10, 202);
            std::exit(3);  // not reached
        },
        ::testing::ExitedWithCode(0), "wait timeout process exit");
}

}  // namespace
