// The toolbar window: construction, the messages it takes, the ball states
// and the record time.
#include "service/floatbar/FloatUIWnd.h"

#include <json/json.h>

#include <cmath>

#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/TickCount.h"
#include "platform/ui/LayoutBuilder.h"
#include "platform/ui/SkinFiles.h"
#include "service/floatbar/FloatUIWnd_Sub.h"

namespace {

std::string ProgramFolder() {
    std::string folder;
    return lumo::app::GetModuleDirA(folder);
}

}  // namespace

FloatUIWnd::FloatUIWnd(platform::WindowHandle owner, int dpi)
    : FloatUIWnd(owner, ToolbarMetrics::ForStep(ToolbarMetrics::StepOfDpi(dpi)), dpi) {
    _monitors.Refresh();
    Create();
}

FloatUIWnd::FloatUIWnd(platform::WindowHandle owner, ToolbarMetrics metrics, int dpi)
    : _ownerWnd(owner),
      _metrics(std::move(metrics)),
      _dpi(dpi),
      _lastButtonUpTick(platform::TickCount::now()),
      _lastPauseResumeTick(_lastButtonUpTick),
      _level(_metrics.levelScale, _metrics.levelMax),
      _menu(dpi) {
    setRole(platform::WindowRole::Utility);
}

FloatUIWnd::~FloatUIWnd() = default;

void FloatUIWnd::Create() {
    create(0, "Lumora悬浮窗");
    _level.Open(ProgramFolder());
}

std::string FloatUIWnd::skinFile() const {
    return platform::ui::SkinFiles::variantName("FloatUI.xml", platform::ui::SkinFiles::scaleStepSuffix(_metrics.step));
}

std::unique_ptr<FloatUIWnd_Sub> FloatUIWnd::CreateSourceWindow() {
    return std::make_unique<FloatUIWnd_Sub>(handle(), _metrics.step);
}

void FloatUIWnd::initWindow() {
    _controls.Check();
    _monitors.Refresh();
    _monitorIndex = _monitors.Primary();
    const MonitorRect primary = _monitors.At(_monitorIndex);
    centerIn({primary.left, primary.top, primary.width(), primary.height()});
    resizeClient(_metrics.ballWidth, _metrics.ballHeight);
    MoveTo(primary.right - _metrics.ballWidth, static_cast<int>((primary.top + primary.bottom) * 0.618));
    setTimer(kKeepOnTopTimer, 500);
    setTimer(kFocusTimer, 500);
    setTimer(kUploadTipTimer, 500);
    _menu.Restart(platform::TickCount::now());

    C("ringf")->setMouseEnabled(false);
    C("progress1")->setMouseEnabled(false);

    _sourceWnd = CreateSourceWindow();
    _sourceWnd->show(false);
}

// Setters of other threads.

void FloatUIWnd::SetRemixType(int type) {
    if (_sourceWnd) _sourceWnd->SetRemixType(type);
    _settings.SetRemixType(type);
}

// Messages.

platform::LResult FloatUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case platform::WM_TIMER:
            OnTimer(wParam);
            break;
        case platform::WM_MOUSEMOVE:
            OnMouseMove(lParam);
            break;
        case platform::WM_LBUTTONDOWN:
            OnLButtonDown(lParam);
            break;
        case platform::WM_LBUTTONUP:
            OnLButtonUp(lParam);
            break;
        case platform::WM_RBUTTONUP:
            ShowContextMenu(lParam);
            break;
        case platform::WM_POWERBROADCAST:
            if (wParam == 4) _clock.Suspend(platform::TickCount::now());
            if (wParam == 18) _clock.WakeUp(platform::TickCount::now());
            break;
        case platform::WM_MOUSEHOVER:
            _drag.Hover();
            break;
        case platform::WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case kMenuItem:
            OnMenuItemChosen();
            break;
        case kBallState:
            if (const auto* state = handedOver<ToolbarDisplayState>()) {
                ApplyBallState(state->show, state->type, state->value);
            } else {
                Log::Warning("toolbar: message 1250 without its state record dropped");
            }
            break;
        case kUserName:
            if (const auto* name = handedOver<std::string>()) {
                SetUserName(*name);
            } else {
                Log::Warning("toolbar: message 1252 without a name dropped");
            }
            break;
        case kCamera:
            _cameraOn = static_cast<int>(wParam);
            RefreshButtonImages();
            break;
        case kRecordEvent:
            OnRecordEvent(wParam);
            break;
        case kUploadProgress:
            OnUploadProgress(wParam, lParam);
            break;
        case kKeepOnTop:
            OnKeepOnTopMessage(lParam);
            break;
        case kHotKeyTip:
            OnHotKeyTip();
            break;
        case kSourceChosen:
            OnSourceChosen(static_cast<int>(lParam));
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void FloatUIWnd::OnTimer(platform::TimerId id) {
    switch (id) {
        case kKeepOnTopTimer:
            KeepOnTop();
            break;
        case kBlinkTimer:
            if (_ballState == kRecording) {
                const char* dot = _settings.NoCaption() ? "reddot_nzm" : "reddot";
                Show(dot, !C(dot)->isVisible());
                Show("reddot_single", !C("reddot_single")->isVisible());
            }
            break;
        case kCaptionPanelTimer:
            killTimer(kCaptionPanelTimer);
            SetBallState(_ballState);
            // The heights at steps 2 and 3 are the layout's own, not twice and thrice those of step 1.
            if (_metrics.step == 2) {
                SetHeights(346, 100);
            } else if (_metrics.step == 3) {
                SetHeights(519, 150);
            } else {
                SetHeights(168, 50);
            }
            SizeToBall();
            StopPanelAnimation();
            show(false);
            SendMenuItem("expandzm");
            _isShown = false;
            break;
        case kRecordTimeTimer:
            ShowTime();
            break;
        case kFocusTimer:
            WatchFocus();
            break;
        case kUploadTipTimer:
            _upload.OnTipTimer();
            break;
        case kHideProgressTimer:
            killTimer(kHideProgressTimer);
            _upload.HideIndicators();
            break;
        case kTimeResetTimer:
            killTimer(kTimeResetTimer);
            for (const char* label : {"time", "time_single", "time_nzm"}) C(label)->setText(RecordClock::kZero);
            break;
        case kLevelReadTimer:
            ReadLevel();
            break;
        case kLevelAnimationTimer:
            AnimateLevel();
            break;
        case kExpandRecordTimer:
            AnimateRecordPanel(true);
            break;
        case kCollapseRecordTimer:
            AnimateRecordPanel(false);
            break;
        case kExpandIdleTimer:
            AnimateIdlePanel(true);
            break;
        case kCollapseIdleTimer:
            AnimateIdlePanel(false);
            break;
        default:
            break;
    }
}

void FloatUIWnd::OnKeepOnTopMessage(platform::LParam lParam) {
    if (lParam == 1) {
        killTimer(kKeepOnTopTimer);
    } else {
        setTimer(kKeepOnTopTimer, 100);
    }
}

void FloatUIWnd::OnHotKeyTip() {
    const auto* tip = handedOver<HotKeyTip>();
    if (tip == nullptr) {
        Log::Warning("toolbar: message 6039 without its hot key dropped");
        return;
    }
    const std::string shortcut = "(CTRL+ALT+" + tip->key + ")";
    if (tip->which == 1) {
        C("record_start")->setToolTip("开始录制" + shortcut);
        C("record_stop_nzm")->setToolTip("结束录制" + shortcut);
        C("record_stop")->setToolTip("结束录制" + shortcut);
    } else if (tip->which == 0) {
        C("record_pause")->setToolTip("暂停录制" + shortcut);
        C("record_pause_nzm")->setToolTip("暂停录制" + shortcut);
        C("record_resume")->setToolTip("继续录制" + shortcut);
        C("record_resume_nzm")->setToolTip("继续录制" + shortcut);
    }
}

// Record time.

void FloatUIWnd::OnRecordEvent(platform::WParam event) {
    const std::uint32_t now = platform::TickCount::now();
    switch (event) {
        case 0:
            _panel.SetHeight(RelateHeight());
            SetRecordStartHeights();
            ResetRecordTime();
            _level.Reset();
            break;
        case 1:
            killTimer(kRecordTimeTimer);
            _clock.Pause(now);
            break;
        case 2:
            setTimer(kRecordTimeTimer, 1000);
            _clock.Resume(now);
            break;
        case 3:
            killTimer(kRecordTimeTimer);
            setTimer(kTimeResetTimer, 1500);
            Hide("processbottom");
            break;
        default:
            break;
    }
}

void FloatUIWnd::SetRecordStartHeights() {
    if (_panel.Height() == _metrics.animationStep) return;
    SetHeights(_settings.NoCaption() ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption,
               _metrics.recordBk);
}

void FloatUIWnd::ResetRecordTime() {
    _clock.Start(platform::TickCount::now());
    for (const char* label : {"time", "time_single", "time_nzm"}) C(label)->setText(RecordClock::kZero);
    setTimer(kRecordTimeTimer, 1000);
}

void FloatUIWnd::ShowTime() {
    if (const std::optional<int> timing = _settings.TakeClientTiming()) _clock.SetClientTiming(*timing);
    const std::string text = _clock.Text(platform::TickCount::now());
    for (const char* label : {"time", "time_single", "time_nzm"}) C(label)->setText(text);
}

// Ball states.

void FloatUIWnd::SetBallState(int state) {
    _controls.HideGroups();
    Control* ball = C("uisingle");
    switch (state) {
        case kLoggedOut:
            ball->setBkImage(_metrics.ballLoggedOut);
            Show("uisingle");
            for (const char* name : {"time", "timelayout", "time_nzm", "timelayout_nzm", "username", "processbk",
                                     "reddot_single", "time_single", "timelayout_single"}) {
                Hide(name);
            }
            break;
        case kIdle:
            ball->setBkImage(_metrics.ballLoggedIn);
            for (const char* name : {"uisingle", "processbk", "processrelate"}) Show(name);
            for (const char* name :
                 {"time", "timelayout", "time_nzm", "timelayout_nzm", "username", "timelayout_single"}) {
                Hide(name);
            }
            SetHeights(_metrics.idleRelate, _metrics.idleBk);
            break;
        case kRecording:
            ball->setBkImage(_metrics.ballLoggedIn);
            for (const char* name : {"uisingle", "timelayout_single", "time_single", "zwf"}) Show(name);
            C("zwf")->setFixedHeight(_metrics.zwfHeight);
            Show("processbottom");
            C("processbottom")->setFixedWidth(0);
            ShowLevelBarImage();
            for (const char* name : {"processbk", "processrelate", "username", "time", "timelayout"}) Hide(name);
            if (_upload.Paused()) Hide("ringf");
            SetHeights(_settings.NoCaption() ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption,
                       _metrics.recordBk);
            setTimer(kLevelReadTimer, 100);
            setTimer(kLevelAnimationTimer, 10);
            setTimer(kBlinkTimer, 1000);
            _level.SetActive(true);
            break;
        case kPaused:
            ball->setBkImage(_metrics.ballPaused);
            if (_settings.NoCaption()) {
                for (const char* name : {"time_nzm", "timelayout_nzm", "reddot_nzm"}) Show(name);
            } else {
                for (const char* name : {"time", "timelayout", "reddot"}) Show(name);
            }
            for (const char* name : {"reddot_single", "timelayout_single", "time_single", "zwf"}) Show(name);
            C("zwf")->setFixedHeight(_metrics.zwfHeight);
            Show("processbottom");
            ClearLevelBar();
            Hide("username");
            Hide("processbk");
            if (_upload.Paused()) Hide("ringf");
            SetHeights(_settings.NoCaption() ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption,
                       _metrics.recordBk);
            break;
        default:
            break;
    }
}

void FloatUIWnd::ApplyBallState(bool show, int state, int monitor) {
    Log::Info("接收到小球状态信息是否显示：", show, "操作状态：", state);
    _stateReady = false;
    killTimer(kBlinkTimer);
    _drag.SetMoved(false);
    if (state != _ballState) {
        for (platform::TimerId timer : {kCollapseRecordTimer, kCollapseIdleTimer, kExpandIdleTimer}) killTimer(timer);
    }
    _ballState = state;
    // Any index below 0 keeps the current monitor, as -1 does.
    _reportMonitor = monitor < 0 ? _monitorIndex : monitor;

    const bool wasVisible = isVisible();
    if (!wasVisible) _panel.SetAnimating(false);
    if (state == kRecording) {
        Hide("progress1");
        Hide("progress1_single");
    }
    Log::Info("悬浮球之前状态", wasVisible, "状态标志flag", _isShown.load());

    if (show) {
        if (!_isShown || !wasVisible) {
            setTopmost(true);
            this->show(true);
            _isShown = true;
        }
        if (state == kLoggedOut || state == kIdle) Hide("processbottom");
    } else {
        _panel.SetAnimating(false);
        HideAllPanels();
        _monitors.Refresh();
        const Rect place = rect();
        setRect({_monitors.At(_monitorIndex).right - _metrics.ballWidth, place.y + place.height - _metrics.ballHeight,
                 _metrics.ballWidth, _metrics.ballHeight});
        StopPanelAnimation();
        this->show(false);
        _isShown = false;
    }

    _panel.SetAnimating(false);
    if (wasVisible) {
        const bool opened = rect().height > _metrics.ballHeight;
        switch (state) {
            case kLoggedOut:
                resizeClient(_metrics.ballWidth, _metrics.ballHeight);
                SetBallState(kLoggedOut);
                SetTimeDisplay(3);
                DockBallToMonitor();
                break;
            case kIdle:
                SetBallState(kIdle);
                DockBallToMonitor();
                resizeClient(_metrics.ballWidth, _metrics.ballHeight);
                SetTimeDisplay(3);
                break;
            case kRecording:
                Show(_settings.NoCaption() ? "record_pause_nzm" : "record_pause");
                Hide(_settings.NoCaption() ? "record_resume_nzm" : "record_resume");
                C("uisingle")->setBkImage(_metrics.ballLoggedIn);
                ShowLevelBarImage();
                SetTimeDisplay(opened ? (_settings.NoCaption() ? 1 : 2) : 0);
                _level.SetActive(true);
                setTimer(kLevelReadTimer, 100);
                setTimer(kLevelAnimationTimer, 10);
                setTimer(kBlinkTimer, 1000);
                break;
            case kPaused:
                killTimer(kLevelReadTimer);
                killTimer(kBlinkTimer);
                _level.SetActive(false);
                for (const char* name : {"record_resume_nzm", "record_resume", "record_pause", "record_pause_nzm"}) {
                    Hide(name);
                }
                Show(_settings.NoCaption() ? "record_resume_nzm" : "record_resume");
                SetTimeDisplay(opened ? (_settings.NoCaption() ? 1 : 2) : 0);
                Show("processbottom");
                ClearLevelBar();
                C("uisingle")->setBkImage(_metrics.ballPaused);
                _level.Reset();
                break;
            case kTimeStopped:
                killTimer(kRecordTimeTimer);
                resizeClient(_metrics.ballWidth, _metrics.ballHeight);
                break;
            default:
                break;
        }
    } else {
        resizeClient(_metrics.ballWidth, _metrics.ballHeight);
        SetBallState(_ballState);
        DockBallToMonitor();
    }

    PlaceOnMonitor();
    setTimer(kFocusTimer, 500);
    _stateReady = true;
    if (_sourceWnd) _sourceWnd->show(false);
    Log::Info("悬浮球状态", show, "--", state, "处理结束");
}

void FloatUIWnd::SetButtonImages(const char* name, const std::string& base, const std::string& tip) {
    Control* button = C(name);
    button->setAttribute("normalimage", base + ".png");
    button->setAttribute("hotimage", base + "_h.png");
    button->setAttribute("pushedimage", base + "_h.png");
    button->setToolTip(tip);
}

void FloatUIWnd::RefreshButtonImages() {
    std::string cameraImage = _metrics.cameraOff;
    std::string cameraTip = _settings.HasCamera() ? "视频采集已关闭" : "未检测到摄像头";
    if (_cameraOn == 1) {
        cameraImage = _metrics.cameraOn;
        cameraTip = "视频采集已打开";
    }
    if (_ballState == kIdle) {
        switch (_settings.RemixType()) {
            case 1:
                SetButtonImages("mixaudio", _metrics.mixedSound, "录麦和系统声音\n   (混音录制)");
                break;
            case 2:
                SetButtonImages("mixaudio", _metrics.systemSoundOnly, "仅录系统声音");
                break;
            case 0:
                SetButtonImages("mixaudio", _metrics.microphoneOnly, "仅录麦克风声音");
                break;
            default:
                break;
        }
        SetButtonImages("camelinloagin", cameraImage, cameraTip);
        if (_settings.AreaMode() != 0) {
            SetButtonImages("areatype", _metrics.areaOn, "区域录制已启用");
        } else {
            SetButtonImages("areatype", _metrics.areaOff, "区域录制已禁用");
        }
        if (_settings.NoCaption()) {
            SetButtonImages("zmtype", _metrics.captionsOff, "无字幕模式");
        } else {
            SetButtonImages("zmtype", _metrics.captionsOn, "有字幕模式");
        }
    } else if (_ballState == kRecording || _ballState == kPaused) {
        SetButtonImages(_settings.NoCaption() ? "camelinrecord_nzm" : "camelinrecord", cameraImage, cameraTip);
    }
}

// The panel shows at most 6 bytes of the name, whole characters only; the
// tooltip the whole name.
void FloatUIWnd::SetUserName(const std::string& name) {
    Control* label = C("username");
    label->setText(name.substr(0, lumo::text::Utf8PrefixLength(name, 6)));
    label->setToolTip(name);
}

void FloatUIWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& bar = state["floatbar"];
    bar["ballState"] = _ballState;
    bar["isShown"] = _isShown.load();
    bar["noCaption"] = _settings.NoCaption();
    bar["areaMode"] = _settings.AreaMode();
    bar["remixType"] = _settings.RemixType();
    bar["cameraOn"] = _cameraOn;
    bar["hasCamera"] = _settings.HasCamera() ? 1 : 0;
    bar["pptTop"] = _settings.PptTop();
    bar["userId"] = GetUserId();
    bar["scaleStep"] = _metrics.step;
    bar["skin"] = skinFile();
    bar["monitorIndex"] = _monitorIndex;
    bar["reportMonitor"] = _reportMonitor;
    bar["contextMenu"] = _menu.IsOpen();
    _panel.Describe(bar);
    _level.Describe(bar);
    _upload.Describe(bar);
}
