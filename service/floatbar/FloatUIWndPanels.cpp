// The panels above the ball: the idle panel (state 1) and the recording
// panel (states 2 and 3) unfold and fold by trading the heights of
// "processrelate" (the empty part above) and "processbk" (the panel), one
// animation step per tick; the panel's buttons appear as the edge passes
// their place.
#include <cstdlib>

#include "platform/display/Pointer.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"

namespace {

// The top of a control's fixed place ("pos" l,t,r,b).
int FixedTop(const platform::ui::Control& control) {
    const std::string pos = control.attribute("pos");
    const std::size_t comma = pos.find(',');
    return comma == std::string::npos ? 0 : std::atoi(pos.c_str() + comma + 1);
}

}  // namespace

void FloatUIWnd::ExpandIdlePanel() {
    RefreshButtonImages();
    C("uisingle")->setBkImage("");
    Hide("uisingle");
    Hide("login");
    Show("username");
    SizePanelOnMonitor();
    Hide("progress1_single");
    Hide("ringf_single");
    for (const char* name : {"processrelate", "processbk", "login_exp"}) Show(name);
    _panel.SetHeight(65);
    _panel.Restart();
    killTimer(kCollapseIdleTimer);
    setTimer(kExpandIdleTimer, 2);
    if (_upload.Percent() != 0) _upload.ShowPercent("ringf", "progress1");
    _panel.SetAnimating(true);
}

void FloatUIWnd::CollapseIdlePanel() {
    C("uisingle")->setBkImage("");
    Hide("uisingle");
    Show("login");
    Hide("login_exp");
    Hide("username");
    killTimer(kExpandIdleTimer);
    _panel.Restart();
    setTimer(kCollapseIdleTimer, 2);
    _panel.SetAnimating(false);
    HideRecordLogoBar();
}

void FloatUIWnd::HideRecordLogoBar() {
    for (const char* name : {"record_logo", "record_logo_expand", "record_stop", "record_pause", "record_resume", "zmt",
                             "processOnline"}) {
        Hide(name);
    }
}

void FloatUIWnd::ExpandRecordPanel() {
    RefreshButtonImages();
    C("uisingle")->setBkImage("");
    Hide("uisingle");
    ToolbarControls::SetGroupVisible(_controls.OtherRecordGroup(_settings.NoCaption()), false);
    if (_settings.NoCaption()) {
        Show("time_nzm");
        Show("timelayout_nzm");
        Hide("record_nzm");
    } else {
        Show("time");
        Show("timelayout");
        Hide("record");
    }
    Hide("time_single");
    Hide("timelayout_single");
    _level.SetActive(false);
    SizePanelOnMonitor();
    C("processbottom")->setBkImage("");
    Show("processrelate");
    Show("processbk");
    Show(_settings.NoCaption() ? "record_exp_nzm" : "record_exp");
    Hide(_settings.NoCaption() ? "record_exp" : "record_exp_nzm");
    killTimer(kCollapseRecordTimer);
    _panel.Restart();
    setTimer(kExpandRecordTimer, 2);
    SetTimeDisplay(_settings.NoCaption() ? 1 : 2);
    _panel.SetAnimating(true);
}

void FloatUIWnd::CollapseRecordPanel() {
    if (_settings.NoCaption()) {
        for (const char* name : {"record_exp", "record", "record_exp_nzm"}) Hide(name);
        Show("record_nzm");
    } else {
        for (const char* name : {"record_exp", "record_exp_nzm", "record_nzm"}) Hide(name);
        Show("record");
    }
    Show("time_single");
    _level.SetActive(false);
    C("processbottom")->setBkImage("");
    killTimer(kExpandRecordTimer);
    _panel.Restart();
    setTimer(kCollapseRecordTimer, 2);
}

// The opened window above the ball's bottom edge, inside the monitor that
// holds the ball.
void FloatUIWnd::SizePanelOnMonitor() {
    const Rect place = rect();
    const int index = _monitors.IndexHolding(place);
    if (index >= _monitors.Count()) return;
    const MonitorRect monitor = _monitors.At(index);
    int height = _metrics.idleBase;
    if (_ballState == kRecording || _ballState == kPaused) {
        height = _settings.NoCaption() ? _metrics.recordOpenNoCaption : _metrics.recordOpenCaption;
    }
    setRect({place.x, PanelTop(place.y + place.height, height, monitor), _metrics.ballWidth, height});
    setTopmost(true);
    show(true);
}

// Kept on the monitor's bottom first, then on its top; a panel taller than
// the monitor ends at its bottom.
int FloatUIWnd::PanelTop(int bottom, int height, const MonitorRect& monitor) const {
    int top = bottom - height;
    if (monitor.bottom < bottom) top = monitor.bottom - height;
    if (bottom - height < monitor.top) {
        top = monitor.top;
        if (monitor.bottom < monitor.top + height) top = monitor.bottom - height;
    }
    return top;
}

void FloatUIWnd::StopPanelAnimation() {
    for (platform::TimerId timer : {kExpandRecordTimer, kCollapseRecordTimer, kCollapseIdleTimer, kExpandIdleTimer}) {
        killTimer(timer);
    }
    _panel.SetAnimating(false);
}

void FloatUIWnd::WatchFocus() {
    if (!_stateReady) return;
    const Rect place = rect();
    if (place.height == _metrics.ballHeight) return;  // collapsed
    const platform::WindowHandle foreground = platform::Window::foreground();
    if (foreground == handle()) return;
    if (_menu.IsOpen() && foreground == _menu.Handle()) return;
    if (_sourceWnd && (foreground == _sourceWnd->handle() || foreground == _sourceWnd->Tip().handle())) return;
    if (_sourceWnd && _sourceWnd->isVisible()) _sourceWnd->show(false);
    // The teacher is still near the toolbar: right of its left edge, above its bottom.
    const auto pointer = platform::QueryPointer();
    if (pointer && pointer->x > place.x && pointer->y < place.y + place.height) return;
    killTimer(kExpandRecordTimer);
    setTimer(kCollapseRecordTimer, 5);
    killTimer(kExpandIdleTimer);
    setTimer(kCollapseIdleTimer, 5);
}

void FloatUIWnd::AnimateIdlePanel(bool expand) {
    if (_ballState != kIdle) {
        // The state changed under the animation: nothing left to move.
        killTimer(expand ? kExpandIdleTimer : kCollapseIdleTimer);
        return;
    }
    const int stepSize = _metrics.animationStep;
    const int sum = _metrics.idleBase - 2 * _metrics.step;  // "processrelate" + "processbk"
    const int collapsed = sum - _metrics.ballWidth;
    _panel.SetHeight(RelateHeight());
    if (_panel.Height() <= stepSize) killTimer(kExpandIdleTimer);
    if (_panel.Height() > collapsed) {
        killTimer(kCollapseIdleTimer);
        _panel.SetAnimating(false);
        return;
    }
    if (expand) {
        Hide("zwf");
        Show("processbk");
        _panel.SetHeight(RelateHeight());
        if (_panel.Height() <= stepSize) {
            killTimer(kExpandIdleTimer);
            _panel.SetAnimating(false);
            return;
        }
        SetHeights(_panel.Height() - stepSize, sum + stepSize - _panel.Height());
        _panel.NoteTick();
    } else {
        Show("processbk");
        _panel.SetHeight(RelateHeight());
        if (_panel.Height() == collapsed) {
            _panel.SetAnimating(false);
            killTimer(kCollapseIdleTimer);
            Hide("processrelate");
            Hide("processbk");
            if (_upload.Percent() != 0) _upload.ShowPercent("ringf_single", "progress1_single");
            C("uisingle")->setBkImage(_metrics.ballLoggedIn);
            Show("uisingle");
            SizeToBall();
            return;
        }
        SetHeights(_panel.Height() + stepSize, sum - stepSize - _panel.Height());
        _panel.NoteTick();
    }
    RevealPanelControls(RelateHeight());
}

void FloatUIWnd::AnimateRecordPanel(bool expand) {
    if (_ballState != kRecording && _ballState != kPaused) {
        killTimer(expand ? kExpandRecordTimer : kCollapseRecordTimer);
        return;
    }
    Show("processbottom");
    const int stepSize = _metrics.animationStep;
    const int full = _settings.NoCaption() ? _metrics.recordFullNoCaption : _metrics.recordFullCaption;
    _panel.SetHeight(RelateHeight());
    if (expand) {
        Hide("zwf");
        if (_panel.Height() <= stepSize) {
            _level.SetActive(true);
            _panel.SetAnimating(false);
            killTimer(kExpandRecordTimer);
            return;
        }
        SetHeights(_panel.Height() - stepSize, full - _panel.Height() + stepSize);
        _panel.NoteTick();
    } else {
        if (_panel.Height() ==
            (_settings.NoCaption() ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption)) {
            _panel.SetAnimating(false);
            _level.SetActive(true);
            killTimer(kCollapseRecordTimer);
            Hide("processrelate");
            Hide("processbk");
            C("uisingle")->setBkImage(_ballState == kPaused ? _metrics.ballPaused : _metrics.ballLoggedIn);
            Show("uisingle");
            SetTimeDisplay(0);
            Show("zwf");
            C("zwf")->setFixedHeight(_metrics.zwfHeight);
            SizeToBall();
            return;
        }
        SetHeights(_panel.Height() + stepSize, full - _panel.Height() - stepSize);
        _panel.NoteTick();
    }
    RevealPanelControls(RelateHeight());
}

// A control of the panel shows once the edge has passed its top; the ones
// still covered hide.
void FloatUIWnd::RevealPanelControls(int edge) {
    const bool open = C("processrelate")->isVisible();
    auto reveal = [&](const std::vector<Control*>& group) {
        for (Control* control : group) control->setVisible(FixedTop(*control) >= edge && open);
    };
    if (_ballState == kIdle) {
        reveal(_controls.IdleGroup());
        return;
    }
    if (_ballState != kRecording && _ballState != kPaused) return;
    reveal(_controls.ActiveRecordGroup(_settings.NoCaption()));
    ToolbarControls::SetGroupVisible(_controls.OtherRecordGroup(_settings.NoCaption()), false);
    if (_ballState == kRecording) Hide(_settings.NoCaption() ? "record_resume_nzm" : "record_resume");
    if (_ballState == kPaused) Hide(_settings.NoCaption() ? "record_pause_nzm" : "record_pause");
}

// Where the record time shows: 0 on the ball, 1 on the panel without
// captions, 2 on the panel with captions, 3 nowhere.
void FloatUIWnd::SetTimeDisplay(int mode) {
    static const char* const kBall[] = {"timelayout_single", "reddot_single", "time_single"};
    static const char* const kNoCaption[] = {"time_nzm", "reddot_nzm", "timelayout_nzm"};
    static const char* const kCaption[] = {"time", "reddot", "timelayout"};
    for (const char* name : kBall) Show(name, mode == 0);
    for (const char* name : kNoCaption) Show(name, mode == 1);
    for (const char* name : kCaption) Show(name, mode == 2);
    if (_ballState == kPaused) {
        killTimer(kLevelReadTimer);
        killTimer(kLevelAnimationTimer);
        Hide("processbottom");
        C("processbottom")->setFixedWidth(0);
    } else if (_ballState == kRecording) {
        C("processbottom")->setFixedWidth(0);
        setTimer(kLevelReadTimer, 100);
        setTimer(kLevelAnimationTimer, 10);
        Show("processbottom");
    }
}

void FloatUIWnd::SetCollapsedHeights() {
    SetHeights(_settings.NoCaption() ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption,
               _metrics.recordBk);
    RevealPanelControls(RelateHeight());
}

void FloatUIWnd::HideAllPanels() {
    _controls.HideGroups();
    SetTimeDisplay(0);
    for (const char* name : {"time", "timelayout", "time_nzm", "timelayout_nzm", "username", "processbk",
                             "reddot_single", "time_single", "timelayout_single", "uisingle"}) {
        Hide(name);
    }
}
