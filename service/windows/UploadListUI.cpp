#include "service/windows/UploadListUI.h"

#include <cstdio>
#include <cstdlib>

#include "common/log/LogFront.h"
#include "platform/ui/LayoutBuilder.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr const char* kDoneColor = "#22B5F6";
constexpr const char* kFinishedColor = "#33B6F3";
constexpr const char* kGreyColor = "#999999";
constexpr const char* kFailedColor = "#FF0000";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string UploadSpeedText(std::int64_t kbPerSecond, bool negativeAsKb) {
    char text[64] = "";
    if (kbPerSecond >= 1048576) return "";
    if (kbPerSecond > 1024) {
        std::snprintf(text, sizeof text, "%.2fMB/S", static_cast<double>(kbPerSecond) / 1024.0);
    } else if (kbPerSecond >= 0 || negativeAsKb) {
        std::snprintf(text, sizeof text, "%lldKB/S", static_cast<long long>(kbPerSecond));
    }
    return text;
}

std::string UploadTimeText(std::int64_t seconds) {
    if (seconds < 1) seconds = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

int StartValue(const UploadTaskInfo& task) {
    if (task.textUploaded == 0 && task.audioUploaded == 0) return 0;
    if (task.textUploaded == 1 && task.audioUploaded == 0) return 15;
    if (task.textUploaded == 1 && task.audioUploaded == 1 && task.currentVideoChunk < 0) return 45;
    if (task.chunkCount <= 0) return 45;
    return static_cast<int>((task.currentVideoChunk + 1) * 55.0 / task.chunkCount + 45.0);
}

int ProgressValue(int stagePercent, int currentChunk, int chunkCount) {
    if (currentChunk == -2) return stagePercent * 3 / 20;
    if (currentChunk == -1) return stagePercent * 6 / 20 + 15;
    if (currentChunk >= 0) {
        if (chunkCount <= 0) return 45;
        return static_cast<int>(currentChunk * 55.0 / chunkCount + 45 + stagePercent * 11.0 / chunkCount / 20);
    }
    return 0;
}

platform::ui::Control* UploadRow::child(int index) const {
    const auto& children = _row->children();
    return index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)].get() : nullptr;
}

bool UploadRow::shown(int index) const {
    const platform::ui::Control* control = child(index);
    return control != nullptr && control->isVisible();
}

std::string UploadRow::path() const {
    const platform::ui::Control* cancel = child(kCancel);
    return cancel != nullptr ? cancel->userData() : std::string();
}

std::string UploadRow::lessonId() const {
    const platform::ui::Control* course = child(kCourse);
    return course != nullptr ? course->userData() : std::string();
}

std::int64_t UploadRow::total() const {
    const platform::ui::Control* bar = child(kProgress);
    return bar != nullptr ? static_cast<std::int64_t>(bar->tag()) : 0;
}

int UploadRow::percent() const {
    const platform::ui::Control* bar = child(kProgress);
    return bar != nullptr ? std::atoi(bar->userData().c_str()) : 0;
}

int UploadRow::value() const {
    const platform::ui::Control* bar = child(kProgress);
    return bar != nullptr ? std::atoi(bar->attribute("value").c_str()) : 0;
}

void UploadRow::set(int index, bool visible) const {
    if (platform::ui::Control* control = child(index)) control->setVisible(visible);
}

void UploadRow::text(int index, const std::string& value, const char* textColor) const {
    platform::ui::Control* control = child(index);
    if (control == nullptr) return;
    control->setText(value);
    if (textColor != nullptr) control->setAttribute("textcolor", textColor);
}

void UploadRow::color(int index, const char* textColor) const {
    if (platform::ui::Control* control = child(index)) control->setAttribute("textcolor", textColor);
}

void UploadRow::setValue(int value) const {
    if (platform::ui::Control* bar = child(kProgress)) bar->setAttribute("value", std::to_string(value));
}

void UploadRow::Fill(const UploadTaskInfo& task, int percent) {
    const std::string title = ReplaceAll(task.lessonName, "%2B", "+");
    if (platform::ui::Control* course = child(kCourse)) {
        course->setText(title);
        course->setToolTip(title);
        course->setUserData(task.lessonId);
    }
    if (platform::ui::Control* bar = child(kProgress)) {
        bar->setUserData(std::to_string(percent));
        bar->setTag(static_cast<std::uintptr_t>(task.textSize + task.audioSize + task.videoSize));
    }
    setValue(StartValue(task));
    // Text 0 and audio 0: nothing done; text 1 and audio 0: the text; any
    // other combination: text and audio.
    const bool textDone = task.textUploaded != 0 || task.audioUploaded != 0;
    const bool audioDone = textDone && !(task.textUploaded == 1 && task.audioUploaded == 0);
    set(kTextPending, !textDone);
    set(kAudioPending, !audioDone);
    set(kVideoPending, true);
    set(kTextDone, textDone);
    set(kAudioDone, audioDone);
    set(kVideoDone, false);
    if (textDone) color(kTextLabel, kDoneColor);
    if (audioDone) color(kAudioLabel, kDoneColor);

    set(kPause, true);
    if (platform::ui::Control* pause = child(kPause)) pause->setUserData(task.lessonPath);
    if (task.taskState == 0) {
        set(kPause, false);
        set(kResume, true);
        text(kStatus, "暂停中...");
    } else {
        set(kResume, false);
        text(kStatus, "等待中...");
    }
    for (int hidden : {kTimeLeft, kSpeed, kTotalTime, kAverageSpeed}) set(hidden, false);
    if (platform::ui::Control* resume = child(kResume)) resume->setUserData(task.lessonPath);
    set(kCancel, true);
    if (platform::ui::Control* cancel = child(kCancel)) cancel->setUserData(task.lessonPath);
}

void UploadRow::Preparing() {
    set(kPause, true);
    set(kResume, false);
    set(kStatus, true);
    text(kStatus, "准备上传...", kGreyColor);
    set(kTimeLeft, false);
    set(kSpeed, false);
}

void UploadRow::TextDone() { StageDone(15, kTextPending, kTextDone, kTextLabel); }

void UploadRow::AudioDone() { StageDone(45, kAudioPending, kAudioDone, kAudioLabel); }

void UploadRow::StageDone(int value, int pending, int done, int label) const {
    setValue(value);
    set(pending, false);
    set(done, true);
    color(label, kDoneColor);
    set(kPause, true);
    set(kResume, false);
    set(kCancel, true);
    set(kStatus, true);
    text(kStatus, "等待中...");
    set(kTimeLeft, false);
    set(kSpeed, false);
}

void UploadRow::FinishedStages() const {
    setValue(100);
    set(kVideoPending, false);
    set(kVideoDone, true);
    color(kVideoLabel, kDoneColor);
    for (int hidden : {kPause, kResume, kCancel, kTimeLeft, kSpeed}) set(hidden, false);
    set(kStatus, true);
    text(kStatus, "上传完成", kFinishedColor);
    set(kTotalTime, true);
    set(kAverageSpeed, true);
}

void UploadRow::Finished(std::int64_t totalSeconds, std::int64_t averageSpeed) {
    FinishedStages();
    text(kTotalTime, UploadTimeText(totalSeconds));
    text(kAverageSpeed, UploadSpeedText(averageSpeed, true), kFinishedColor);
}

void UploadRow::FinishedWithoutFigures() {
    FinishedStages();
    text(kTotalTime, "--");
    text(kAverageSpeed, "--", kFinishedColor);
}

void UploadRow::Failed(int returnCode) {
    set(kPause, true);
    set(kResume, false);
    set(kStatus, true);
    text(kStatus, returnCode == 13 ? "网络异常" : "上传失败", kFailedColor);
    set(kTimeLeft, false);
    set(kSpeed, false);
}

void UploadRow::Progress(const UploadProgressInfo& progress) {
    setValue(ProgressValue(progress.stagePercent, progress.currentChunk, progress.chunkCount));
    if (platform::ui::Control* bar = child(kProgress)) bar->setUserData(std::to_string(progress.overallPercent));
    set(kStatus, false);
    set(kTimeLeft, true);
    text(kTimeLeft, UploadTimeText(progress.secondsLeft));
    set(kSpeed, true);
    if (progress.speed < 0) return;
    text(kSpeed, UploadSpeedText(progress.speed), kFinishedColor);
}

void UploadRow::Paused() {
    set(kPause, false);
    set(kResume, true);
    set(kStatus, true);
    text(kStatus, "暂停中...", kGreyColor);
    set(kTimeLeft, false);
    set(kSpeed, false);
}

void UploadRow::Cancelled() {
    for (int hidden : {kPause, kResume, kCancel, kTimeLeft, kSpeed}) set(hidden, false);
    set(kStatus, true);
    text(kStatus, "已取消", kGreyColor);
}

void UploadRow::HeldByAll(bool paused) {
    set(kPause, !paused);
    set(kResume, paused);
    set(kStatus, true);
    text(kStatus, paused ? "暂停中..." : "准备上传...");
    set(kTimeLeft, false);
    set(kSpeed, false);
}

bool CUploadListUI::AddUploadItem(const std::string& layoutFile, const UploadTaskInfo& task, int percent) {
    std::unique_ptr<platform::ui::Control> row;
    try {
        row = window()->buildPart(layoutFile);
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("upload list: no row for ", task.lessonPath, ": ", e.what());
        return false;
    }
    if (!row) return false;
    UploadRow(row.get()).Fill(task, percent);
    _alternate = !_alternate;
    if (_alternate) row->setBkImage("file='S10\\bk.png'");
    add(std::move(row), 0);
    return true;
}

void CUploadListUI::doEvent(platform::ui::ControlEvent& event) {
    if (!_drag.consume(*this, event)) Control::doEvent(event);
}
