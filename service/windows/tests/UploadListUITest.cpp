// The figures of an upload row: its speed and time texts and its progress
// value through the three stages.
#include <gtest/gtest.h>

#include "service/windows/UploadListUI.h"

namespace {

TEST(UploadRowFigures, SpeedAndTimeTexts) {
    struct Case {
        std::int64_t speed;
        bool negativeAsKb;
        const char* text;
    } speeds[] = {{1024, false, "1024KB/S"}, {1536, false, "1.50MB/S"}, {1048575, false, "1024.00MB/S"},
                  {1048576, false, ""},      {0, false, "0KB/S"},       {-1, false, ""},
                  {-1, true, "-1KB/S"}};
    for (const Case& c : speeds) EXPECT_EQ(UploadSpeedText(c.speed, c.negativeAsKb), c.text) << c.speed;

    struct Time {
        std::int64_t seconds;
        const char* text;
    } times[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {-5, "00:00:00"}, {360000, "100:00:00"}};
    for (const Time& t : times) EXPECT_EQ(UploadTimeText(t.seconds), t.text) << t.seconds;
}

TEST(UploadRowFigures, ProgressThroughTheStages) {
    struct Case {
        int stagePercent, chunk, chunks, value;
    } cases[] = {{100, -2, 10, 15}, {50, -1, 10, 30}, {50, 2, 10, 58},
                 {100, 9, 10, 100}, {50, 2, 0, 45},   {50, -3, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressValue(c.stagePercent, c.chunk, c.chunks), c.value) << c.chunk << " of " << c.chunks;
    }
    UploadTaskInfo task;
    struct Start {
        int text, audio, chunk, chunks, value;
    } starts[] = {{0, 0, 4, 10, 0}, {1, 0, -1, 10, 15}, {1, 1, -1, 10, 45}, {1, 1, 4, 10, 72}, {1, 1, 4, 0, 45}};
    for (const Start& s : starts) {
        task.textUploaded = s.text;
        task.audioUploaded = s.audio;
        task.currentVideoChunk = s.chunk;
        task.chunkCount = s.chunks;
        EXPECT_EQ(StartValue(task), s.value) << s.text << s.audio << " " << s.chunk;
    }
}

}  // namespace
