// Dragging the toolbar along the right edge of a monitor, docking it there,
// keeping it on top, and the placement report to the web-page client.
//
// The cursor is where the last mouse message put it, its client point taken
// from the window's top-left corner: the real pointer and a posted message
// drive the same drag.
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <algorithm>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "service/core/processes/PeerPorts.h"
#include "service/floatbar/FloatTip.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"

namespace {

// Where an edge of the window goes to stay on the monitor, along one axis:
// the window's `start` and `size`, the monitor's `low` to `high`, and the
// ball's size along it.
int KeptOn(int start, int size, int low, int high, int ballSize) {
    if (start < low) return low;
    if (start + size > high) return high - ballSize;
    return start;
}

}  // namespace

void FloatUIWnd::MoveTo(int x, int y) {
    Rect place = rect();
    place.x = x;
    place.y = y;
    setRect(place);
    setTopmost(true);
}

// The ball's size, its bottom edge kept.
void FloatUIWnd::SizeToBall() {
    const Rect place = rect();
    setRect({place.x, place.y + place.height - _metrics.ballHeight, _metrics.ballWidth, _metrics.ballHeight});
}

// A click activates the toolbar, as a window without WS_EX_NOACTIVATE is
// activated by its click; the focus watcher tells the teacher's work
// elsewhere by the foreground window.
void FloatUIWnd::OnLButtonDown(platform::LParam point) {
    activate();
    _drag.Press(rect(), point);
}

void FloatUIWnd::OnMouseMove(platform::LParam point) {
    _drag.Hover();
    if (!_drag.ButtonDown()) return;
    if (_sourceWnd) _sourceWnd->show(false);
    _drag.Track(rect(), point);
    if (!_drag.MovedVertically()) return;  // a purely horizontal move moves nothing
    const int left = _drag.Left();
    const int top = _drag.Top();
    _drag.SetMoved(true);
    const int index = _monitors.IndexAt(left, top);
    if (index >= _monitors.Count()) return;
    const MonitorRect monitor = _monitors.At(index);
    const int height = rect().height;
    int newTop = top;
    if (newTop <= monitor.top) {
        newTop = monitor.top;
    } else if (height + newTop >= monitor.bottom) {
        newTop = monitor.bottom - height;
    }
    MoveTo(monitor.right - rect().width, newTop);
}

// A drag that left the window: the ball docks on the monitor under the cursor.
void FloatUIWnd::OnMouseLeave() {
    if (_drag.Hovering() && _drag.ButtonDown() && !_panel.Animating()) {
        const Rect place = rect();
        const int index = _monitors.IndexAt(_drag.CursorX(), _drag.CursorY());
        if (index < _monitors.Count()) {
            const MonitorRect monitor = _monitors.At(index);
            MoveTo(monitor.right - _metrics.ballWidth,
                   KeptOn(place.y, place.height, monitor.top, monitor.bottom, _metrics.ballHeight));
            _reportMonitor = _monitorIndex = index;
            ReportPlacement(index, "move");
        }
    }
    _drag.Leave();
}

void FloatUIWnd::DockBallToMonitor() {
    _monitors.Refresh();
    if (_monitors.Count() == 0) return;
    const Rect place = rect();
    setRect({_monitors.At(_monitorIndex).right - _metrics.ballWidth, place.y + place.height - _metrics.ballHeight,
             _metrics.ballWidth, _metrics.ballHeight});
}

void FloatUIWnd::PlaceOnMonitor() {
    _monitors.Refresh();
    if (_monitors.Count() == 0) return;
    if (_reportMonitor >= _monitors.Count()) _reportMonitor = 0;
    const Rect place = rect();
    if (_reportMonitor != _monitorIndex) {
        _monitorIndex = _reportMonitor;
        const MonitorRect monitor = _monitors.At(_monitorIndex);
        const bool onMonitor = monitor.top <= place.y && place.y < monitor.bottom;
        MoveTo(monitor.right - _metrics.ballWidth, onMonitor ? place.y : monitor.top + monitor.height() / 2);
        return;
    }
    const MonitorRect monitor = _monitors.At(_monitorIndex);
    MoveTo(KeptOn(place.x, place.width, monitor.left, monitor.right, _metrics.ballWidth),
           KeptOn(place.y, place.height, monitor.top, monitor.bottom, _metrics.ballHeight));
}

void FloatUIWnd::KeepOnTop() {
    _monitors.Refresh();
    if (!_isShown || !isTopmost()) return;
    if (_sourceWnd && (_sourceWnd->isVisible() || _sourceWnd->Tip().isVisible())) return;
    setTopmost(true);
    if (_monitors.Count() != 1 || (_ballState != kLoggedOut && _ballState != kIdle)) return;
    const Rect place = rect();
    const MonitorRect monitor = _monitors.At(_monitorIndex);
    const bool apart = place.x + place.width < monitor.left || monitor.right < place.x || monitor.bottom < place.y ||
                       monitor.top >= place.y + place.height;
    if (apart) {
        const MonitorRect first = _monitors.At(0);
        MoveTo(first.right - _metrics.ballWidth, (first.top + first.bottom) / 2);
    }
}

void FloatUIWnd::ReportPlacement(int monitor, const char* req) {
    try {
        const Rect place = rect();
        Poco::JSON::Array screens;
        for (const MonitorRect& m : _monitors.All()) {
            Poco::JSON::Object screen;
            screen.set("left", m.left);
            screen.set("top", m.top);
            screen.set("right", m.right);
            screen.set("bottom", m.bottom);
            screens.add(screen);
        }
        Poco::JSON::Object data;
        data.set("availScreens", screens);
        data.set("status", _ballState);
        data.set("logoPosition", monitor);
        data.set("left", place.x);
        data.set("right", place.x + place.width);
        data.set("top", place.y);
        data.set("bottom", place.y + place.height);
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load())))
            .Send(UdpJsonMessage(req, 60009, data).ToString());
    } catch (const Poco::Exception& e) {
        Log::Debug("toolbar: \"", req, "\" report dropped: ", e.displayText());
    }
}
