#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/UIWindow.h"
#include "service/windows/UploadListUI.h"

// The upload list ("上传列表"): one row per lesson that the upload tool
// uploads for the logged-in teacher, with its stages, progress, speed, time
// left and pause, resume and cancel. It never uploads itself: the main
// window turns the upload tool's datagrams into the messages below, and the
// list answers the teacher's clicks with "uploadControl" and "quickpause"
// to the upload tool, "uploadStatus" and "openweikeurl" to the web-page
// client, the cancel call of the course web service, the overall progress
// to the main window (1235) and the upload event of EventHub.
//
// One object in the process (GetInstance); its window is made once by the
// main window and lives until the service ends (closing only hides it).
// Every operation runs on the window's thread; the list lock guards the
// rows and item states against GetUploadCounts from other threads.
class TransListUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kResumeAll = 1232;
    static constexpr platform::MessageId kPauseAll = 1233;
    static constexpr platform::MessageId kOverallProgress = 1235;  // to the main window
    static constexpr platform::MessageId kAddTask = 1248;          // UploadTaskInfo
    static constexpr platform::MessageId kResetList = 1253;
    static constexpr platform::MessageId kTaskPreparing = 1254;  // UploadPathRecord
    static constexpr platform::MessageId kStageResult = 1255;    // UploadStageResult
    static constexpr platform::MessageId kTaskOver = 1256;       // UploadPathRecord
    static constexpr platform::MessageId kProgress = 1257;       // UploadProgressInfo
    static constexpr platform::MessageId kListStage = 1262;      // 0 or -1
    static constexpr platform::MessageId kShowToFront = 1326;
    static constexpr platform::MessageId kShowCover = 1425;
    static constexpr platform::TimerId kAggregateTimer = 1426;

    // lParam bits of 1235.
    static constexpr int kAllDoneBit = 1 << 12;
    static constexpr int kPendingBit = 1 << 8;
    static constexpr int kNoneRunningBit = 1;

    static TransListUIWnd& GetInstance();

    // Creates the hidden window with the layout of the DPI; the main
    // window gets 1235. Logs and leaves no window when the layout fails.
    void CreateWnd(platform::WindowHandle mainWindow, int dpi);
    // The window goes (the service's end; tests).
    void DestroyWnd();

    // The user whose tasks are listed (any thread).
    void SetUserId(const std::string& userId);
    std::string GetUserId() const;

    // The rows that can be paused (running or queued) and resumed (paused);
    // added to the counts. Any thread.
    void GetUploadCounts(int* running, int* paused) const;

    // The upload tool's "uploadControlRes": nothing to do.
    void OnUploadControlResult(const std::string& path, int controlType, int result);

    // Window thread.
    void ShowToFront();
    void ResetList();

    struct ItemState {
        std::string path;
        int state = 0;  // 0 paused, 1 running or queued, 2 cancelled, 3 finished
        std::int64_t done = 0;
        std::int64_t total = 0;
        int percent = 0;
    };

protected:
    std::string windowClassName() const override { return "TransListUIWnd"; }
    std::string skinFile() const override;
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    std::unique_ptr<platform::ui::Control> createControl(const std::string& type) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

private:
    TransListUIWnd() = default;

    CUploadListUI* List() const;
    // The first row whose button `child` carries the path; rows whose
    // cancel button is hidden are left out when `liveOnly`.
    platform::ui::Control* FindRow(const std::string& path, int child, bool liveOnly = false) const;

    void OnAddTask(const UploadTaskInfo& task);
    void OnTaskPreparing(const std::string& path);
    void OnStageResult(const UploadStageResult& result);
    void OnTaskOver(const std::string& path);
    void OnProgress(const UploadProgressInfo& progress);
    void OnListStage(int value);
    void PauseAll();
    void ResumeAll();
    void OnAggregateTimer();
    void ShowCover();

    void OnPauseClick(const std::string& path);
    void OnResumeClick(const std::string& path);
    void OnCancelClick(const std::string& path);
    void OnCourseClick(const std::string& lessonId);

    void UpdateItemState(const std::string& path, int percent, std::int64_t done, std::int64_t total, int state);
    void SendUploadControl(const std::string& path, int controlType) const;
    void SendQuickPause(const std::string& path, int pauseType) const;
    void RaiseUploadFloat(bool uploading) const;
    void ShowEmpty(const std::string& text, bool picture);

    platform::WindowHandle _mainWindow = 0;
    int _dpi = 96;
    mutable std::mutex _listMutex;  // the rows and _items
    std::vector<ItemState> _items;
    int _allDone = 0;
    mutable std::mutex _userMutex;
    std::string _userId;  // guarded by _userMutex
};
