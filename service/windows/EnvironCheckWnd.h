#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WorkerThreads.h"
#include "platform/ui/UIWindow.h"
#include "service/windows/CheckItemList.h"
#include "service/windows/CheckRecords.h"
#include "service/windows/EnvironCheckRun.h"

// The environment check window ("故障检测", class "EnvironCheckWnd"): the
// five checks of a run (EnvironCheckRun, on a thread of its own) shown row
// by row, with the progress, the state text and the button that checks
// again. The main window creates it hidden at start-up and keeps it; it
// feeds it the classroom devices' state. Closing it only hides it; a run
// goes on behind it.
//
// Thread: the window's (the UI thread) for its controls, its messages and
// clicks; ShowCheck and the device setters may be called from any thread.
// A new run starts only after the old run's thread has stopped and ended,
// so no row message of an old run reaches the new rows.
class EnvironCheckWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kUpdateRow = EnvironCheckRun::kUpdateRowMessage;  // 1426
    static constexpr platform::MessageId kInsertRow = EnvironCheckRun::kInsertRowMessage;  // 1427
    static constexpr platform::TimerId kAnimationTimer = 1425;
    static constexpr unsigned kAnimationMs = 500;
    // The speech test's result from the web-page client (a text, posted).
    static constexpr platform::MessageId kSpeechTestResult = 3044;
    // The main window's answer: the number of connected microphone receivers.
    static constexpr platform::MessageId kReceiverCount = 1247;
    // ShowCheck from another thread.
    static constexpr platform::MessageId kShowCheck = platform::WM_APP + 31;
    // SetDeviceState (wParam the kind, lParam the value) and SetBatteryLevel
    // (lParam) from the device threads, in the order they were reported.
    static constexpr platform::MessageId kDeviceState = platform::WM_APP + 32;
    static constexpr platform::MessageId kBatteryLevel = platform::WM_APP + 33;

    // Creates the window hidden, with the layout of the DPI's band.
    EnvironCheckWnd(platform::WindowHandle mainWindow, int dpi, EnvironCheckSettings settings);
    // Stops and joins the run.
    ~EnvironCheckWnd() override;

    // Brings a shown window to the front; shows a hidden one centred and
    // starts a new run.
    void ShowCheck();
    // Kind 0: the microphone's connection (1 or -1), counting changes; any
    // other kind: a receiver of that hard type with its release number.
    void SetDeviceState(int value, int kind);
    void SetBatteryLevel(int level);

protected:
    std::string windowClassName() const override { return "EnvironCheckWnd"; }
    std::string skinFile() const override;
    void initWindow() override;
    std::unique_ptr<platform::ui::Control> createControl(const std::string& type) override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    // The dump adds "envcheck": the last speech test result, the last row and the counted results.
    void describe(Json::Value& state) const override;

private:
    class RunHost;

    void DoShowCheck();
    // Centres the window on the primary monitor, when there is a display.
    void CenterOnPrimary();
    // WM_WINDOWPOSCHANGING (wParam the new place, sent): a top edge above
    // the screen comes down to it, with the height of the DPI's band.
    void KeepTitleOnScreen(platform::Rect& place) const;
    void RestartCheck();
    // Stops the running run, if any, and waits for its thread.
    void StopRun();
    void AddCheckRows();
    void UpdateRow(int index, CheckItemState state);
    void InsertRow(int index, CheckItemState state);
    void AnimateWaitIcons();
    void OpenHelp(const std::string& link) const;
    CheckItemList::Icons BuiltRowIcons() const;
    // The icons' suffix of the DPI band on an update: ".png", "@15x.png" ...
    std::string UpdateSuffix() const;

    const platform::WindowHandle _mainWindow;
    const int _dpi;
    const EnvironCheckSettings _settings;

    CheckItemList* _list = nullptr;
    platform::ui::Control* _progress = nullptr;  // "rin"
    platform::ui::Control* _state = nullptr;
    platform::ui::Control* _complete = nullptr;
    platform::ui::Control* _recheck = nullptr;

    // Written by the UI thread and the main window, read by the run.
    std::atomic<int> _releaseNumber{-1};
    std::atomic<int> _hardType{-1};
    std::atomic<int> _micPower{-1};
    std::atomic<int> _micState{-1};
    std::atomic<int> _micStateChanges{0};

    std::atomic<int> _lastRow{0};
    int _resultsShown = 0;
    std::string _speechTestResult;

    CheckRecords _records;
    std::unique_ptr<RunHost> _host;
    std::unique_ptr<EnvironCheckRun> _run;
    platform::WorkerThreads _checkThread;
    std::atomic<bool> _stop{false};
};
