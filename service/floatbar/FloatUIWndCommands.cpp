// The toolbar's clicks and the commands they give the main window.
#include <algorithm>

#include "common/log/LogFront.h"
#include "platform/TickCount.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"
#include "service/messaging/ToolbarCommandTable.h"

namespace {

// Button-ups closer together than this are one click; the same holds
// between pause and resume clicks.
constexpr std::uint32_t kClickGapMs = 300;

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

void FloatUIWnd::OnLButtonUp(platform::LParam point) {
    const std::uint32_t now = platform::TickCount::now();
    if (now - _lastButtonUpTick < kClickGapMs || _panel.Animating()) {
        _drag.Release();
        return;
    }
    _lastButtonUpTick = now;
    _monitors.Refresh();
    _drag.Track(rect(), point);
    const int under = _monitors.IndexAt(_drag.CursorX(), _drag.CursorY());
    _reportMonitor = under;
    if (under < _monitors.Count()) _monitorIndex = under;
    ReportPlacement(under, "move");

    _drag.Release();
    const int x = platform::PointParamX(point);
    const int y = platform::PointParamY(point);
    Log::Info(x, "----", y);
    const Control* hit = controlAt(x, y);
    if (_sourceWnd) _sourceWnd->show(false);
    if (!_drag.IsClick()) return;  // a drag
    HandleClick(hit != nullptr ? hit->name() : std::string());
}

void FloatUIWnd::HandleClick(const std::string& name) {
    switch (_ballState) {
        case kLoggedOut:
            ReportPlacement(_monitors.IndexHoldingHorizontally(rect()), "float");
            return;
        case kIdle:
            if (const platform::WindowHandle picker = platform::Window::findByTitle("浏览文件夹")) {
                platform::Window::postMessage(picker, platform::WM_CLOSE);
            }
            if (IsOneOf(name, {"uisingle", "login"})) {
                ExpandIdlePanel();
            } else if (name == "login_exp") {
                CollapseIdlePanel();
            } else if (name == "record_start") {
                _panel.SetAnimating(false);
                PostMenuItem("start");
            } else if (name == "mainpanel") {
                _panel.SetAnimating(false);
                PostMenuItem("openMain");
            } else if (name == "zmtype") {
                SendMenuItem(_settings.NoCaption() ? "zimu" : "nozimu");
                _settings.ToggleNoCaption();
                RefreshButtonImages();
            } else if (name == "areatype") {
                SendMenuItem(_settings.AreaMode() == 1 ? "fullscreen" : "area");
                _settings.SetAreaMode(_settings.AreaMode() == 1 ? 0 : 1);
                RefreshButtonImages();
            } else if (name == "camelinloagin") {
                SendCameraSwitch(0);
            } else if (name == "mixaudio") {
                ShowSourceWindow();
            }
            return;
        case kRecording:
        case kPaused:
            // Each check sees the same name; "record_exp" expands and then
            // collapses, so the panel ends collapsing.
            if (IsOneOf(name, {"uisingle", "record_exp", "record_exp_nzm"})) ExpandRecordPanel();
            if (name == "record_logo") ShowRecordLogoBar();
            if (IsOneOf(name, {"record_exp", "record_exp_nzm"})) CollapseRecordPanel();
            if (IsOneOf(name, {"record_stop", "record_stop_nzm"})) ClickStop();
            if (IsOneOf(name, {"record_pause", "record_pause_nzm"}) && !ClickPauseResume(true)) return;
            if (IsOneOf(name, {"record_resume", "record_resume_nzm"}) && !ClickPauseResume(false)) return;
            if (IsOneOf(name, {"camelinrecord", "camelinrecord_nzm"})) SendCameraSwitch(1);
            if (name == "zmt") {
                _panel.SetAnimating(false);
                OnCaptionPanelClick();
            }
            return;
        default:
            return;
    }
}

void FloatUIWnd::OnCaptionPanelClick() { setTimer(kCaptionPanelTimer, 100); }

void FloatUIWnd::ClickStop() {
    Log::Info("点击停止录制按钮");
    _level.SetActive(false);
    SetCollapsedHeights();
    Hide("processbk");
    Hide("processrelate");
    _ballState = kIdle;
    killTimer(kLevelReadTimer);
    killTimer(kLevelAnimationTimer);
    ClearLevelBar();
    HideAllPanels();
    Show("uisingle");
    SetBallState(kIdle);
    SizeToBall();
    SendMenuItem("stop");
    _panel.SetAnimating(false);
}

// Pause (or resume): the active panel shows the other button, and the main
// window is told. False, with nothing done, within 300 ms of the last one.
bool FloatUIWnd::ClickPauseResume(bool pause) {
    const std::uint32_t now = platform::TickCount::now();
    if (now - _lastPauseResumeTick < kClickGapMs) return false;
    _ballState = pause ? kPaused : kRecording;
    for (const char* name : {"record_resume", "record_pause", "record_pause_nzm", "record_resume_nzm"}) Hide(name);
    if (pause) {
        Show(_settings.NoCaption() ? "record_resume_nzm" : "record_resume");
    } else {
        Show(_settings.NoCaption() ? "record_pause_nzm" : "record_pause");
    }
    SendMenuItem(pause ? "pause" : "resume");
    _lastPauseResumeTick = now;
    return true;
}

void FloatUIWnd::ShowRecordLogoBar() {
    for (const char* name :
         {"n_login_logo", "record_start", "mainpanel", "zmtype", "processOffline", "n_login_hide", "record_logo"}) {
        Hide(name);
    }
    for (const char* name : {"record_logo_expand", "record_stop", "zmt", "processOnline"}) Show(name);
    if (_ballState == kRecording) Show("record_pause");
    if (_ballState == kPaused) Show("record_resume");
    Hide("record_logo");
    Hide("record_flash");
    Show("record_logo_expand");
    killTimer(kBlinkTimer);
    killTimer(kCollapseRecordTimer);
    setTimer(kExpandRecordTimer, 2);
    _panel.SetAnimating(true);
    Show("zmt", !_settings.NoCaption());
}

// A window opened beside the toolbar stays whole on the toolbar's monitor:
// docked at the right edge, the offset left of it would put part of the
// window past the edge.
void FloatUIWnd::KeepOnToolbarMonitor(Rect& at) {
    _monitors.Refresh();
    const Rect place = rect();
    int index = _monitors.IndexAt(place.x, place.y);
    if (index >= _monitors.Count()) index = _monitors.Primary();
    if (index >= _monitors.Count()) return;
    platform::KeepOnMonitor(_monitors.At(index), at.x, at.y, at.width, at.height);
}

void FloatUIWnd::ShowSourceWindow() {
    if (!_sourceWnd) return;
    const Rect place = rect();
    Rect at = _sourceWnd->rect();
    at.x = _metrics.besideToolbar ? place.x + _metrics.sourceDx : 0;
    at.y = _metrics.besideToolbar ? place.y + _metrics.sourceDy : 0;
    if (_metrics.besideToolbar) KeepOnToolbarMonitor(at);
    _sourceWnd->setRect(at);
    _sourceWnd->setTopmost(true);
    _sourceWnd->show(true);
    _sourceWnd->SetRemixType(_settings.RemixType());
}

// Message 6042 of the audio-source window: the teacher chose a source.
void FloatUIWnd::OnSourceChosen(int type) {
    _settings.SetRemixType(type);
    const char* name = type == 1 ? "audioall" : type == 2 ? "audiorender" : "audiomic";
    SendMenuItem(name);
    RefreshButtonImages();
}

// Message 1145 of the context menu: an item was chosen.
void FloatUIWnd::OnMenuItemChosen() {
    const auto* item = handedOver<std::string>();
    if (item == nullptr) {
        Log::Warning("toolbar: message 1145 without an item name dropped");
        return;
    }
    const std::string name = *item;
    if (name == "zimu" || name == "nozimu") {
        _settings.ToggleNoCaption();
    } else if (name == "fullscreen") {
        _settings.SetAreaMode(0);
    } else if (name == "area") {
        _settings.SetAreaMode(1);
    }
    RefreshButtonImages();
    if (const ToolbarCommand* command = FindToolbarCommand(name)) {
        platform::Window::postMessage(_ownerWnd, kClientCommand, static_cast<platform::WParam>(command->id));
    }
}

void FloatUIWnd::SendCameraSwitch(platform::LParam fromRecordingPanel) {
    SendMenuItem(_cameraOn == 1 ? "videoClose" : "videoOpen", fromRecordingPanel);
}

// The text lives for the call: the main window handles it before the send returns.
void FloatUIWnd::SendMenuItem(const std::string& name, platform::LParam lParam) {
    std::string text = name;
    platform::Window::sendMessage(_ownerWnd, kMenuItem, reinterpret_cast<platform::WParam>(&text), lParam);
}

// The main window owns the posted text once the post succeeded, and frees it
// after its handler.
void FloatUIWnd::PostMenuItem(const std::string& name) {
    auto text = std::make_unique<std::string>(name);
    if (!platform::Window::postPayload(_ownerWnd, kMenuItem, text)) {
        Log::Warning("toolbar: \"", name, "\" not posted to the main window");
    }
}
