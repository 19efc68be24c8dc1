// The panels above the ball: the idle panel (state 1) and the recording
// panel (states 2 and 3) unfold and fold by trading the heights of
// "processrelate" (the empty part above) and "processbk" (the panel), one
// animation step per tick; the panel's buttons appear as the edge passes
// their place.
#include <chrono>
#include <cstdlib>

#include "platform/display/Pointer.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"

namespace {

// Ticks kept for the dump: more than the longest animation takes.
constexpr std::size_t kMaxAnimationTicks = 256;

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
    _panelHeight = 65;
    _animationTicks.clear();
    killTimer(kCollapseIdleTimer);
    setTimer(kExpandIdleTimer, 2);
    if (_uploadPercent != 0) ShowUploadPercent("ringf", "progress1");
    _animating = true;
}

void FloatUIWnd::CollapseIdlePanel() {
    C("uisingle")->setBkImage("");
    Hide("uisingle");
    Show("login");
    Hide("login_exp");
    Hide("username");
    killTimer(kExpandIdleTimer);
    _animationTicks.clear();
    setTimer(kCollapseIdleTimer, 2);
    _animating = false;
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
    if (_noCaption) {
        SetGroupVisible(_captionGroup, false);
        Show("time_nzm");
        Show("timelayout_nzm");
        Hide("record_nzm");
    } else {
        SetGroupVisible(_noCaptionGroup, false);
        Show("time");
        Show("timelayout");
        Hide("record");
    }
    Hide("time_single");
    Hide("timelayout_single");
    _levelActive = false;
    SizePanelOnMonitor();
    C("processbottom")->setBkImage("");
    Show("processrelate");
    Show("processbk");
    Show(_noCaption ? "record_exp_nzm" : "record_exp");
    Hide(_noCaption ? "record_exp" : "record_exp_nzm");
    killTimer(kCollapseRecordTimer);
    _animationTicks.clear();
    setTimer(kExpandRecordTimer, 2);
    SetTimeDisplay(_noCaption ? 1 : 2);
    _animating = true;
}

void FloatUIWnd::CollapseRecordPanel() {
    if (_noCaption) {
        for (const char* name : {"record_exp", "record", "record_exp_nzm"}) Hide(name);
        Show("record_nzm");
    } else {
        for (const char* name : {"record_exp", "record_exp_nzm", "record_nzm"}) Hide(name);
        Show("record");
    }
    Show("time_single");
    _levelActive = false;
    C("processbottom")->setBkImage("");
    killTimer(kExpandRecordTimer);
    _animationTicks.clear();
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
        height = _noCaption ? _metrics.recordOpenNoCaption : _metrics.recordOpenCaption;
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

void FloatUIWnd::NoteAnimationTick() {
    if (_animationTicks.size() >= kMaxAnimationTicks) return;
    _animationTicks.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void FloatUIWnd::StopPanelAnimation() {
    for (platform::TimerId timer : {kExpandRecordTimer, kCollapseRecordTimer, kCollapseIdleTimer, kExpandIdleTimer}) {
        killTimer(timer);
    }
    _animating = false;
}

void FloatUIWnd::WatchFocus() {
    if (!_stateReady) return;
    const Rect place = rect();
    if (place.height == _metrics.ballHeight) return;  // collapsed
    const platform::WindowHandle foreground = platform::Window::foreground();
    if (foreground == handle()) return;
    if (_contextMenu && _contextMenu->exists() && foreground == _contextMenu->handle()) return;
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
    _panelHeight = RelateHeight();
    if (_panelHeight <= stepSize) killTimer(kExpandIdleTimer);
    if (_panelHeight > collapsed) {
        killTimer(kCollapseIdleTimer);
        _animating = false;
        return;
    }
    if (expand) {
        Hide("zwf");
        Show("processbk");
        _panelHeight = RelateHeight();
        if (_panelHeight <= stepSize) {
            killTimer(kExpandIdleTimer);
            _animating = false;
            return;
        }
        SetHeights(_panelHeight - stepSize, sum + stepSize - _panelHeight);
        NoteAnimationTick();
    } else {
        Show("processbk");
        _panelHeight = RelateHeight();
        if (_panelHeight == collapsed) {
            _animating = false;
            killTimer(kCollapseIdleTimer);
            Hide("processrelate");
            Hide("processbk");
            if (_uploadPercent != 0) ShowUploadPercent("ringf_single", "progress1_single");
            C("uisingle")->setBkImage(_metrics.ballLoggedIn);
            Show("uisingle");
            SizeToBall();
            return;
        }
        SetHeights(_panelHeight + stepSize, sum - stepSize - _panelHeight);
        NoteAnimationTick();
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
    const int full = _noCaption ? _metrics.recordFullNoCaption : _metrics.recordFullCaption;
    _panelHeight = RelateHeight();
    if (expand) {
        Hide("zwf");
        if (_panelHeight <= stepSize) {
            _levelActive = true;
            _animating = false;
            killTimer(kExpandRecordTimer);
            return;
        }
        SetHeights(_panelHeight - stepSize, full - _panelHeight + stepSize);
        NoteAnimationTick();
    } else {
        if (_panelHeight == (_noCaption ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption)) {
            _animating = false;
            _levelActive = true;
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
        SetHeights(_panelHeight + stepSize, full - _panelHeight - stepSize);
        NoteAnimationTick();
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
        reveal(_idleGroup);
        return;
    }
    if (_ballState != kRecording && _ballState != kPaused) return;
    reveal(ActiveRecordGroup());
    SetGroupVisible(OtherRecordGroup(), false);
    if (_ballState == kRecording) Hide(_noCaption ? "record_resume_nzm" : "record_resume");
    if (_ballState == kPaused) Hide(_noCaption ? "record_pause_nzm" : "record_pause");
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
    SetHeights(_noCaption ? _metrics.recordRelateNoCaption : _metrics.recordRelateCaption, _metrics.recordBk);
    RevealPanelControls(RelateHeight());
}

void FloatUIWnd::HideAllPanels() {
    SetGroupVisible(_idleGroup, false);
    SetGroupVisible(_captionGroup, false);
    SetGroupVisible(_noCaptionGroup, false);
    SetTimeDisplay(0);
    for (const char* name : {"time", "timelayout", "time_nzm", "timelayout_nzm", "username", "processbk",
                             "reddot_single", "time_single", "timelayout_single", "uisingle"}) {
        Hide(name);
    }
}
