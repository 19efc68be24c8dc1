#pragma once

// The floating record toolbar: a small topmost window docked to the right
// edge of a monitor. Collapsed it is a ball whose image shows the teacher's
// state (0 logged out, 1 logged in and idle, 2 recording, 3 paused, 4 the
// record time stopped); a click unfolds a panel of buttons above it. It
// shows the record time and the microphone level, and turns clicks into
// commands for the main window: message 1145 with a control or item name
// (sent, or posted with an owned text for "start" and "openMain") and 1229
// with a command id of the toolbar command table.
//
// Threads: the window, its timers and its handlers run on the UI thread
// that created it. The main window's dispatcher (UDP receive thread) and
// the heartbeat call the setters, which store single values and post; they
// read nothing of the controls.
//
// The 150 % toolbar is this class with its own metrics and images
// (ToolbarMetrics), window and layout names and the few steps that differ,
// which it overrides.
//
// The window owns its parts, each with its own state: ToolbarSettings (what
// other threads set), ToolbarControls (the controls by name and the panel
// groups), ToolbarDrag (the pointer), PanelAnimation, LevelBar,
// UploadDisplay and ToolbarMenu. The ball states, the clicks, the panels'
// steps and the placement on the monitors stay here, where they meet.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"
#include "service/floatbar/LevelBar.h"
#include "service/floatbar/MonitorTable.h"
#include "service/floatbar/PanelAnimation.h"
#include "service/floatbar/RecordClock.h"
#include "service/floatbar/ToolbarControls.h"
#include "service/floatbar/ToolbarDisplayState.h"
#include "service/floatbar/ToolbarDrag.h"
#include "service/floatbar/ToolbarMenu.h"
#include "service/floatbar/ToolbarMetrics.h"
#include "service/floatbar/ToolbarSettings.h"
#include "service/floatbar/UploadDisplay.h"

class FloatUIWnd_Sub;

// What message 6039 tells a toolbar: which recording hot key (1 start and
// stop, 0 pause and resume) and its letter, for the buttons' tooltips.
struct HotKeyTip {
    int which = 0;
    std::string key;
};

class FloatUIWnd : public platform::ui::UIWindow {
public:
    // Messages to the main window.
    static constexpr platform::MessageId kMenuItem = 1145;       // a name (std::string)
    static constexpr platform::MessageId kClientCommand = 1229;  // a command id
    // Messages the toolbar takes.
    static constexpr platform::MessageId kBallState = 1250;       // a ToolbarDisplayState, posted with the message
    static constexpr platform::MessageId kUserName = 1252;        // the user's name (std::string), posted with it
    static constexpr platform::MessageId kCamera = 1264;          // wParam 1 camera picture on, 0 off
    static constexpr platform::MessageId kRecordEvent = 3030;     // wParam 0 started, 1 paused, 2 resumed, 3 stopped
    static constexpr platform::MessageId kKeepOnTop = 6025;       // lParam 1 stops the keep-on-top timer
    static constexpr platform::MessageId kHotKeyTip = 6039;       // a HotKeyTip, posted with the message
    static constexpr platform::MessageId kUploadProgress = 1246;  // wParam percent, lParam state bits
    static constexpr platform::MessageId kSourceChosen = 6042;    // lParam: the audio source chosen

    // The ball is shown (any thread).
    bool IsBallShown() const { return _isShown; }

    // Ball states.
    enum BallState { kLoggedOut = 0, kIdle = 1, kRecording = 2, kPaused = 3, kTimeStopped = 4 };

    // Creates the window at once (hidden by the caller); `dpi` chooses the
    // scale step and the menu's layout. Throws platform::ui::LayoutError
    // when the layout cannot be built.
    FloatUIWnd(platform::WindowHandle owner, int dpi);
    ~FloatUIWnd() override;

    // Given once by the main window after the creation, on the UI thread.
    void SetMenuContext(ToolbarMenuContext context) { _menu.SetContext(std::move(context)); }

    // Setters of the main window and its dispatcher, from any thread.
    void SetTranslateType(bool noCaption) { _settings.SetNoCaption(noCaption); }
    void ToggleTranslateType() { _settings.ToggleNoCaption(); }
    void SetAreaType(int mode) { _settings.SetAreaMode(mode); }
    void SetRemixType(int type);
    void SetUserId(const std::string& userId) { _settings.SetUserId(userId); }
    void SetRecordTiming(int seconds) { _settings.SetClientTiming(seconds); }
    void SetHasCamera(bool present) { _settings.SetHasCamera(present); }
    // 1: the focus goes back to the slide show after the toolbar acted.
    void SetPptTop(int top) { _settings.SetPptTop(top); }
    // The upload list's state: an upload runs unless the value is 100 or
    // -100. A change is reported to the web page ("uploadStatus") once.
    void SetUploadStatus(int value, const std::string& userId) { _upload.SetUploadStatus(value, userId); }

    bool IsNoCaption() const { return _settings.NoCaption(); }
    int GetAreaType() const { return _settings.AreaMode(); }
    std::string GetUserId() const { return _settings.UserId(); }

protected:
    // For the 150 % toolbar: its window and layout names and metrics.
    FloatUIWnd(platform::WindowHandle owner, ToolbarMetrics metrics, int dpi);
    // Creates the window and the level memory; the constructors call it.
    void Create();

    std::string windowClassName() const override { return "FloatUIWnd"; }
    std::string skinFile() const override;
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

    // The audio-source window of this toolbar.
    virtual std::unique_ptr<FloatUIWnd_Sub> CreateSourceWindow();
    // What a click on "zmt" does after clearing `animating`.
    virtual void OnCaptionPanelClick();
    // The panel heights at a recording's start, before the record time restarts.
    virtual void SetRecordStartHeights();
    // The top of the opened panel of `height` whose window ends at `bottom`
    // on `monitor`.
    virtual int PanelTop(int bottom, int height, const MonitorRect& monitor) const;

    const ToolbarMetrics& Metrics() const { return _metrics; }
    int BallStateNow() const { return _ballState; }
    int ReportMonitor() const { return _reportMonitor; }
    void SetShown(bool shown) { _isShown = shown; }
    bool NoCaption() const { return _settings.NoCaption(); }
    void SetHeights(int relate, int bk) { _controls.SetHeights(relate, bk); }
    // Message 1145 to the main window: sent, or posted with an owned text.
    void SendMenuItem(const std::string& name, platform::LParam lParam = 0);

private:
    using Control = platform::ui::Control;
    using Rect = platform::Rect;

    static constexpr platform::TimerId kKeepOnTopTimer = 1001;
    static constexpr platform::TimerId kBlinkTimer = 1002;  // the recording dot
    static constexpr platform::TimerId kExpandRecordTimer = 1005;
    static constexpr platform::TimerId kCaptionPanelTimer = 1007;  // after a click on "zmt"
    static constexpr platform::TimerId kUploadTipTimer = 1008;     // the ball's upload tooltip
    static constexpr platform::TimerId kFocusTimer = 1009;         // folds the panel when the focus leaves
    static constexpr platform::TimerId kHideProgressTimer = 1014;  // one shot after all uploads ended
    static constexpr platform::TimerId kCollapseRecordTimer = 1010;
    static constexpr platform::TimerId kCollapseIdleTimer = 1011;
    static constexpr platform::TimerId kExpandIdleTimer = 1012;
    static constexpr platform::TimerId kRecordTimeTimer = 1013;
    static constexpr platform::TimerId kTimeResetTimer = 1015;
    static constexpr platform::TimerId kLevelReadTimer = 1016;
    static constexpr platform::TimerId kLevelAnimationTimer = 1017;

    // Window messages and timers.
    void OnTimer(platform::TimerId id);
    void OnRecordEvent(platform::WParam event);
    void OnKeepOnTopMessage(platform::LParam lParam);
    void OnHotKeyTip();
    void OnSourceChosen(int type);
    void OnMenuItemChosen();

    // Ball states and buttons.
    void ApplyBallState(bool show, int state, int monitor);
    void SetBallState(int state);
    void RefreshButtonImages();
    void SetUserName(const std::string& name);
    void SetButtonImages(const char* name, const std::string& base, const std::string& tip);
    void ResetRecordTime();
    void ShowTime();

    // Clicks (button-up) and what they command.
    void OnLButtonUp(platform::LParam point);
    void HandleClick(const std::string& name);
    void ClickStop();
    bool ClickPauseResume(bool pause);
    void ShowRecordLogoBar();
    void ShowSourceWindow();
    void KeepOnToolbarMonitor(Rect& at);
    void PostMenuItem(const std::string& name);
    void SendCameraSwitch(platform::LParam fromRecordingPanel);

    // Drag, move and dock.
    void OnLButtonDown(platform::LParam point);
    void OnMouseMove(platform::LParam point);
    void OnMouseLeave();
    void DockBallToMonitor();
    void PlaceOnMonitor();
    void KeepOnTop();
    void MoveTo(int x, int y);
    void SizeToBall();

    // The right click's menu (517), at most one a second.
    void ShowContextMenu(platform::LParam point);

    // The upload display: message 1246, timers 1008 and 1014, and the
    // panel's indicators when it opens or folds.
    void OnUploadProgress(platform::WParam percent, platform::LParam bits);

    // The placement report to the web-page client: "move" or "float".
    void ReportPlacement(int monitor, const char* req);

    // Panels: expanding, collapsing and their animation.
    void ExpandIdlePanel();
    void CollapseIdlePanel();
    void ExpandRecordPanel();
    void CollapseRecordPanel();
    void SizePanelOnMonitor();
    void AnimateIdlePanel(bool expand);
    void AnimateRecordPanel(bool expand);
    void RevealPanelControls(int edge);
    void SetTimeDisplay(int mode);
    void SetCollapsedHeights();
    void HideAllPanels();
    void HideRecordLogoBar();
    // Timer 1009: folds an open panel when the focus went elsewhere and the
    // pointer left the toolbar's corner of the screen.
    void WatchFocus();
    // A hidden window animates nothing.
    void StopPanelAnimation();

    // The microphone level bar: read ten times a second, drawn in ten
    // steps between two readings.
    void ReadLevel();
    void AnimateLevel();
    void ClearLevelBar();
    void ShowLevelBarImage();

    // Controls by name; each lookup the layout must answer.
    Control* C(const char* name) const { return _controls.C(name); }
    void Show(const char* name, bool visible = true) { _controls.Show(name, visible); }
    void Hide(const char* name) { _controls.Hide(name); }
    int RelateHeight() const { return _controls.RelateHeight(); }

    const platform::WindowHandle _ownerWnd;
    const ToolbarMetrics _metrics;
    const int _dpi;
    ToolbarSettings _settings;
    ToolbarControls _controls{*this};

    // UI thread only.
    int _ballState = kLoggedOut;
    std::atomic<bool> _isShown{false};  // read by the dispatcher too
    bool _stateReady = false;
    int _cameraOn = 0;
    MonitorTable _monitors;
    int _monitorIndex = 0;
    int _reportMonitor = 0;
    RecordClock _clock;
    std::uint32_t _lastButtonUpTick;
    std::uint32_t _lastPauseResumeTick;
    ToolbarDrag _drag;
    PanelAnimation _panel;
    LevelBar _level;
    UploadDisplay _upload{_controls};
    ToolbarMenu _menu;
    std::unique_ptr<FloatUIWnd_Sub> _sourceWnd;
};
