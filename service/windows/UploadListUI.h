#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ScrollDrag.h"
#include "service/windows/UploadRecords.h"

// The texts of a row: a speed in KB/s ("1024KB/S", "1.50MB/S", "" from
// 1048576 on; negative values only when `negativeAsKb`) and a time in
// seconds ("01:02:05"; below 1 is "00:00:00").
std::string UploadSpeedText(std::int64_t kbPerSecond, bool negativeAsKb = false);
std::string UploadTimeText(std::int64_t seconds);
// The progress value of a row: text 0-15, audio 15-45, video 45-100 with
// `chunkCount` chunks (none or fewer: the video stage's start).
int StartValue(const UploadTaskInfo& task);
int ProgressValue(int stagePercent, int currentChunk, int chunkCount);

// One row of the upload list, built from "Item_load.xml": its children by
// index, and the appearances the list gives it. The cancel, pause and
// resume buttons carry the lesson path; their visibility is the row's state.
class UploadRow {
public:
    enum Child {
        kCourse = 0,
        kProgress = 1,
        kTextPending = 2,
        kAudioPending = 3,
        kVideoPending = 4,
        kTextDone = 5,
        kAudioDone = 6,
        kVideoDone = 7,
        kTextLabel = 8,
        kAudioLabel = 9,
        kVideoLabel = 10,
        kStatus = 11,
        kTimeLeft = 12,
        kSpeed = 13,
        kPause = 14,
        kResume = 15,
        kCancel = 16,
        kTotalTime = 17,
        kAverageSpeed = 18,
        kChildCount = 19
    };

    explicit UploadRow(platform::ui::Control* row) : _row(row) {}

    // A missing child (a short layout) is skipped by every call.
    platform::ui::Control* child(int index) const;
    bool shown(int index) const;
    std::string path() const;
    std::string lessonId() const;
    // The progress bar's tag and user data: total bytes and overall percent.
    std::int64_t total() const;
    int percent() const;
    int value() const;

    void Fill(const UploadTaskInfo& task, int percent);
    void Preparing();
    void TextDone();
    void AudioDone();
    void Finished(std::int64_t totalSeconds, std::int64_t averageSpeed);
    void FinishedWithoutFigures();
    void Failed(int returnCode);
    void Progress(const UploadProgressInfo& progress);
    void Paused();
    void Cancelled();
    // PauseAll and ResumeAll: the status text without a new colour.
    void HeldByAll(bool paused);

private:
    void set(int index, bool visible) const;
    void text(int index, const std::string& text, const char* color = nullptr) const;
    void color(int index, const char* color) const;
    void setValue(int value) const;
    void StageDone(int value, int pending, int done, int label) const;
    void FinishedStages() const;

    platform::ui::Control* _row;
};

// The list control "uploadlist" (layout class "Uploadlist"): a tile layout
// whose rows are inserted at the top; every other row added gets the
// alternate background. It scrolls by drag and fling on its timer 10.
class CUploadListUI : public platform::ui::Control {
public:
    CUploadListUI() : Control("Uploadlist", Arrange::Tile) {}

    // Builds the row from the row layout of `layoutFile`; false when the
    // layout cannot be built.
    bool AddUploadItem(const std::string& layoutFile, const UploadTaskInfo& task, int percent);

    platform::ui::ScrollDrag* scrollDrag() override { return &_drag; }
    void doEvent(platform::ui::ControlEvent& event) override;

private:
    platform::ui::ScrollDrag _drag;
    bool _alternate = false;
};
