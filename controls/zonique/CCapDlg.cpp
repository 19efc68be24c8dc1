#include "controls/zonique/CCapDlg.h"

#include <X11/Xlib.h>
#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/log/LogFront.h"
#include "common/screen/IScreenCaptor.h"
#include "common/screen/XImageCaptor.h"
#include "common/screen/XShmCaptor.h"
#include "platform/display/Monitors.h"

namespace zonique {
namespace {

constexpr platform::TimerId kKeepOnTop = 1, kDisplayWatch = 2, kRefresh = 3, kCapture = 4, kHover = 5;

bool IsSet(const Rect& r) { return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0; }

Json::Value RectJson(const Rect& r) {
    Json::Value v(Json::arrayValue);
    v.append(r.left);
    v.append(r.top);
    v.append(r.right);
    v.append(r.bottom);
    return v;
}

// The whole root window, grabbed once: shared memory when the server has it.
skindra::Bitmap GrabScreen(const lumo::screen::X11Connection& connection, const Rect& area) {
    std::unique_ptr<lumo::screen::IScreenCaptor> captor;
    if (lumo::screen::XShmCaptor::isAvailable(connection)) {
        captor = std::make_unique<lumo::screen::XShmCaptor>(connection);
    } else {
        captor = std::make_unique<lumo::screen::XImageCaptor>(connection);
    }
    skindra::Bitmap bright(area.width(), area.height());
    lumo::screen::GrabbedImage image;
    if (!captor->grab({area.left, area.top, area.right, area.bottom}, image)) {
        Log::Error("Zonique: the screen could not be read; the overlay shows black");
        return bright;
    }
    for (int y = 0; y < std::min(image.height, bright.height()); ++y) {
        const auto* in = reinterpret_cast<const skindra::Pixel*>(image.pixels + std::size_t(y) * image.stride);
        skindra::Pixel* out = bright.row(y);
        for (int x = 0; x < std::min(image.width, bright.width()); ++x) out[x] = in[x] | 0xFF000000;
    }
    return bright;
}

}  // namespace

CCapDlg::CCapDlg(lumo::screen::X11Connection& connection)
    : _connection(connection), _bar([this](int id) { OnCommand(id); }), _input([this] {
          return std::vector<skindra::Control*>{&_hint, &_label, &_bar};
      }) {}

CCapDlg::~CCapDlg() {
    _overlay.reset();
    if (exists()) destroy();
}

Rect CCapDlg::DoModal() {
    create("Framix", "Framix");
    OnInitDialog();
    runModal();
    return _tracker.m_rect;
}

CCapDlg::ScreenFacts CCapDlg::ReadScreenFacts() const {
    ScreenFacts facts;
    XWindowAttributes root{};
    XGetWindowAttributes(_connection.display(), _connection.root(), &root);
    facts.virtualScreen = {root.x, root.y, root.x + root.width, root.y + root.height};
    for (const auto& m : _connection.monitors()) facts.monitors.push_back({m.left, m.top, m.right, m.bottom});
    return facts;
}

void CCapDlg::OnInitDialog() {
    setTitle("Framix");
    _anchorX = _anchorY = 0;
    _tracker.m_rect = CColorRect::kEmpty;
    std::size_t primary = 0;
    const std::vector<platform::MonitorRect> monitors = platform::ReadMonitors(_connection.display(), &primary);
    _facts = ReadScreenFacts();
    _primary = monitors.empty() ? _facts.virtualScreen
                                : Rect{monitors[primary].left, monitors[primary].top, monitors[primary].right,
                                       monitors[primary].bottom};
    _primaryWidth = _primary.width();
    _primaryHeight = _primary.height();
    _label.Create(this);
    _label.ShowWindow(false);
    _bar.Create(this);
    _bar.ShowWindow(false);
    _hint.Create(this);
    const int cx = (_primary.left + _primary.right) / 2 - 78;
    const int cy = (_primary.top + _primary.bottom) / 2 - 24;
    _hint.MoveWindow({cx, cy, cx + 156, cy + 48});
    TakeSnapshot();
    _overlay = std::make_unique<OverlayWindow>(_connection, _facts.virtualScreen, handle());
    _overlay->show(true);
    _hover = {};
    RepaintAll();
    PaintDirty();
    setTimer(kKeepOnTop, 100);
    setTimer(kDisplayWatch, 100);
    setTimer(kCapture, 50);
    setTimer(kHover, 100);
    Log::Info("Zonique: picking on ", _facts.virtualScreen.width(), "x", _facts.virtualScreen.height(), " with ",
              _facts.monitors.size(), " monitors");
}

void CCapDlg::TakeSnapshot() {
    _picture = std::make_unique<OverlayPicture>(GrabScreen(_connection, _facts.virtualScreen));
}

void CCapDlg::invalidate(const Rect& area) { _dirty = _dirty.unite(area); }

void CCapDlg::setCursor(skindra::Cursor cursor) {
    if (_overlay) _overlay->setCursor(cursor);
}

void CCapDlg::PaintDirty() {
    if (_dirty.empty() || !_picture) return;
    Rect area = _dirty;
    _dirty = {};
    skindra::Control* companions[] = {&_hint, &_label, &_bar};
    // A layered window is laid on again whole, over the picture restored under it.
    for (skindra::Control* c : companions) {
        if (c->IsWindowVisible() && !c->windowRect().intersect(area).empty()) area = area.unite(c->windowRect());
    }
    _picture->compose(area, {_state, &_tracker, _hover});
    for (skindra::Control* c : companions) {
        const Rect r = c->windowRect();
        if (c->IsWindowVisible() && !r.intersect(area).empty()) c->paintTree({&_picture->composed(), r.left, r.top});
    }
    _dirty = {};  // what the companions asked while painting is on the picture already
    if (_overlay) _overlay->put(_picture->composed(), area);
}

platform::LResult CCapDlg::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    platform::LResult result = 0;
    const int x = platform::PointParamX(lParam);
    const int y = platform::PointParamY(lParam);
    switch (id) {
        case platform::WM_LBUTTONDOWN:
            if (!_input.leftDown(x, y)) OnLButtonDown(x, y);
            break;
        case platform::WM_MOUSEMOVE:
            if (!_input.mouseMove(x, y)) {
                OnSetCursor(x, y);
                OnMouseMove(x, y);
            }
            break;
        case platform::WM_LBUTTONUP:
            if (!_input.leftUp(x, y)) OnLButtonUp(x, y);
            break;
        case platform::WM_RBUTTONDOWN:
            if (_tracking) {
                _tracking = false;
                DrawTrackerRect(_trackStart, false);
                _unsettled = false;
                _bar.ShowWindow(true);
            }
            break;
        case platform::WM_RBUTTONUP:
            OnRButtonUp();
            break;
        case platform::WM_KEYDOWN:
            OnKeyDown(wParam);
            result = 1;
            break;
        case platform::WM_TIMER:
            OnTimer(wParam);
            break;
        case platform::WM_COPYDATA:
            result = OnCopyData(reinterpret_cast<const platform::CopyData*>(lParam));
            break;
        case platform::WM_COMMAND:
            OnCommand(static_cast<int>(wParam));
            break;
        case kOverlayExposed:
            RepaintAll();
            break;
        default:
            return defaultHandling(id, wParam, lParam);
    }
    PaintDirty();
    if (_ended && !_closing) {
        // Closed from the loop, so that the answer to a sent message goes out first.
        _closing = true;
        close(1);
    }
    return result;
}

void CCapDlg::OnSetCursor(int x, int y) {
    if (!_trackerActive || _tracking) {
        if (!_tracking) setCursor(skindra::Cursor::Own);
        return;
    }
    switch (_tracker.hitTest(x, y)) {
        case CColorRect::hitTopLeft:
        case CColorRect::hitBottomRight:
            setCursor(skindra::Cursor::SizeNWSE);
            break;
        case CColorRect::hitTopRight:
        case CColorRect::hitBottomLeft:
            setCursor(skindra::Cursor::SizeNESW);
            break;
        case CColorRect::hitTop:
        case CColorRect::hitBottom:
            setCursor(skindra::Cursor::SizeNS);
            break;
        case CColorRect::hitLeft:
        case CColorRect::hitRight:
            setCursor(skindra::Cursor::SizeWE);
            break;
        case CColorRect::hitMiddle:
            setCursor(skindra::Cursor::SizeAll);
            break;
        case CColorRect::hitNothing:
            setCursor(skindra::Cursor::Own);
            break;
    }
}

Rect CCapDlg::MonitorRectFor(int x, int y) const {
    const Rect* found = nullptr;
    for (const Rect& m : _facts.monitors) {
        if (m.contains(x, y)) found = &m;
    }
    if (found != nullptr) return *found;
    // A point that no monitor covers (monitors of different sizes) draws on the
    // nearest one.
    Rect nearest = _facts.virtualScreen;
    long best = -1;
    for (const Rect& m : _facts.monitors) {
        const long dx = x < m.left ? m.left - x : (x >= m.right ? x - m.right + 1 : 0);
        const long dy = y < m.top ? m.top - y : (y >= m.bottom ? y - m.bottom + 1 : 0);
        const long distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = m;
        }
    }
    return nearest;
}

Rect CCapDlg::ClampToMonitor(int x, int y) const {
    x = std::max(std::min(x, _monitor.right), _monitor.left);
    y = std::min(std::max(y, _monitor.top), _monitor.bottom);
    return {x, y, x, y};
}

void CCapDlg::SetSelection(const Rect& rect) {
    invalidate(_tracker.drawnArea());
    _tracker.m_rect = rect;
    invalidate(_tracker.drawnArea());
}

void CCapDlg::OnLButtonDown(int x, int y) {
    if (_state == 0) {
        killTimer(kHover);
        _unsettled = true;
        // The lit window goes dark: the drawing starts from the plain picture.
        if (IsSet(_hover)) invalidate({_hover.left - 1, _hover.top - 1, _hover.right + 1, _hover.bottom + 1});
        _monitor = MonitorRectFor(x, y);
        // A press where no monitor is (monitors of different sizes) starts at the
        // nearest one's edge; inside a monitor the point stays.
        const Rect start = ClampToMonitor(x, y);
        SetSelection(start);
        _anchorX = start.left;
        _anchorY = start.top;
        _state = 1;
        return;
    }
    // Moving or resizing the selection.
    _bar.ShowWindow(false);
    const CColorRect::Hit hit = _tracker.hitTest(x, y);
    if (hit == CColorRect::hitNothing) {
        _unsettled = false;
        _bar.ShowWindow(true);
        return;
    }
    _tracking = true;
    _trackHit = hit;
    _trackX = x;
    _trackY = y;
    _trackStart = _tracker.m_rect;
}

void CCapDlg::OnMouseMove(int x, int y) {
    if (_tracking) {
        DrawTrackerRect(TrackedRect(_trackStart, _trackHit, x - _trackX, y - _trackY),
                        _trackHit == CColorRect::hitMiddle);
        return;
    }
    if (_state == 1) {
        const Rect p = ClampToMonitor(x, y);
        SetSelection({_anchorX, _anchorY, p.left, p.top});
        PlaceLabelAndBar(_tracker.m_rect);
        _bar.ShowWindow(false);
    } else if (_state == 2) {
        ApplyMinimumSize();
    }
}

void CCapDlg::OnLButtonUp(int x, int y) {
    if (_tracking) {
        _tracking = false;
        _unsettled = false;
        _bar.ShowWindow(true);
        return;
    }
    if ((_state != 1 && _state != 2) || !_unsettled) return;
    if (x == _anchorX && y == _anchorY) {
        if (IsSet(_hover)) {
            SetSelection(_hover);
            PlaceLabelAndBar(_tracker.m_rect);
            _trackerActive = true;
            _state = 2;
            _unsettled = false;
        }
    } else {
        _unsettled = false;
        const Rect p = ClampToMonitor(x, y);
        SetSelection(Rect{_anchorX, _anchorY, p.left, p.top}.normalized());
        _trackerActive = true;
        _state = 2;
    }
    _bar.ShowWindow(true);
    _hint.ShowWindow(false);
}

void CCapDlg::ApplyMinimumSize() {
    Rect r = _tracker.m_rect.normalized();
    bool changed = false;
    if (r.width() < 300) {
        if (_monitor.right - r.left > 300) {
            r.right = r.left + 300;
        } else {
            r.left = r.right - 300;
        }
        changed = true;
    }
    if (r.height() < 200) {
        if (_monitor.bottom - r.top > 300) {
            r.bottom = r.top + 200;
        } else {
            r.top = r.bottom - 200;
        }
        changed = true;
    }
    if (changed || r != _tracker.m_rect) SetSelection(r);
    PlaceLabelAndBar(r);
}

void CCapDlg::DrawTrackerRect(Rect rect, bool moving) {
    const bool flipX = rect.left > rect.right;
    const bool flipY = rect.top > rect.bottom;
    Rect r = rect.normalized();
    const int width = r.width();
    const int height = r.height();
    if (r.left <= _monitor.left) {
        r.left = _monitor.left;
        if (moving) r.right = r.left + width;
    }
    if (r.top <= _monitor.top) {
        r.top = _monitor.top;
        if (moving) r.bottom = r.top + height;
    }
    if (r.right >= _monitor.right) {
        r.right = _monitor.right;
        if (moving) r.left = r.right - width;
    }
    if (r.bottom >= _monitor.bottom) {
        r.bottom = _monitor.bottom;
        if (moving) r.top = r.bottom - height;
    }
    if (flipX) std::swap(r.left, r.right);
    if (flipY) std::swap(r.top, r.bottom);
    SetSelection(r);
    PlaceLabelAndBar(r);
}

void CCapDlg::PlaceLabelAndBar(const Rect& rect, bool labelOnly) {
    const Rect r = rect.normalized();
    const int W = _primaryWidth;
    const int H = _primaryHeight;
    const int labelTop = r.top > 36 ? r.top - 36 : (r.bottom < H - 36 ? r.bottom + 6 : r.top + 6);
    const int labelLeft = W - r.left < 150 ? r.right - 150 : r.left;
    _label.SetSize(r.width(), r.height());
    _label.MoveWindow({labelLeft, labelTop, labelLeft + 150, labelTop + 30});
    _label.ShowWindow(true);
    if (labelOnly) return;
    const int barTop = r.bottom < H - 66 ? r.bottom + 2 : (r.top > 66 ? r.top - 66 : r.top + 2);
    _bar.MoveWindow({r.right - 336, barTop, r.right - 2, barTop + 64});
}

void CCapDlg::OnRButtonUp() {
    if (_state == 0) {
        _tracker.m_rect = CColorRect::kEmpty;
        EndDialog();
        return;
    }
    _trackerActive = false;
    SetSelection(CColorRect::kEmpty);
    _label.ShowWindow(false);
    _state = 0;
    _bar.ShowWindow(false);
    setCursor(skindra::Cursor::Own);
    _lastHover = 0;
    _hover = {};
    setTimer(kHover, 100);
    RepaintAll();
}

void CCapDlg::OnKeyDown(platform::WParam key) {
    Rect& r = _tracker.m_rect;
    Rect moved = r;
    switch (key) {
        case VK_ESCAPE:
            if (_tracking) {
                _tracking = false;
                DrawTrackerRect(_trackStart, false);
                _unsettled = false;
                _bar.ShowWindow(true);
                return;
            }
            r = CColorRect::kEmpty;
            EndDialog();
            return;
        case VK_LEFT:
            if (r.left > 0) moved = r.offset(-1, 0);
            break;
        case VK_UP:
            if (r.top > 0) moved = r.offset(0, -1);
            break;
        case VK_RIGHT:
            if (r.right < _primaryWidth) moved = r.offset(1, 0);
            break;
        case VK_DOWN:
            if (r.bottom < _primaryHeight) moved = r.offset(0, 1);
            break;
        default:
            return;
    }
    if (moved != r) {
        SetSelection(moved);
        PlaceLabelAndBar(moved);
    }
}

void CCapDlg::OnTimer(platform::WParam id) {
    switch (id) {
        case kKeepOnTop:
            if (_overlay) _overlay->raise();
            break;
        case kDisplayWatch: {
            ScreenFacts now = ReadScreenFacts();
            if (now == _facts) break;
            Log::Info("Zonique: the screen changed; picking again in 2 s");
            _facts = std::move(now);
            _label.ShowWindow(false);
            _bar.ShowWindow(false);
            _hint.ShowWindow(false);
            if (_overlay) _overlay->show(false);
            setTimer(kRefresh, 2000);
            break;
        }
        case kRefresh:
            killTimer(kRefresh);
            _label.ShowWindow(false);
            _bar.ShowWindow(false);
            _hint.ShowWindow(false);
            TakeSnapshot();
            _overlay->place(_facts.virtualScreen);
            _trackerActive = false;
            _tracker.m_rect = CColorRect::kEmpty;
            _state = 0;
            _tracking = false;
            _overlay->show(true);
            RepaintAll();
            break;
        case kCapture:
            killTimer(kCapture);
            setCursor(skindra::Cursor::Own);
            break;
        case kHover:
            Hover();
            break;
        default:
            break;
    }
}

void CCapDlg::Hover() {
    if (!_overlay) return;
    Rect rect;
    const ::Window under = _overlay->windowUnderPointer(rect);
    if (under == _lastHover) return;
    _lastHover = under;
    invalidate({_hover.left - 1, _hover.top - 1, _hover.right + 1, _hover.bottom + 1});
    const Rect& v = _facts.virtualScreen;
    _hover = under == 0 ? Rect{}
                        : Rect{std::max(rect.left - v.left, 0), std::max(rect.top - v.top, 0),
                               std::min(rect.right - v.left, v.width()), std::min(rect.bottom - v.top, v.height())};
    invalidate({_hover.left - 1, _hover.top - 1, _hover.right + 1, _hover.bottom + 1});
    if (IsSet(_hover)) PlaceLabelAndBar(_hover, true);
}

platform::LResult CCapDlg::OnCopyData(const platform::CopyData* data) {
    if (data == nullptr) return 1;
    char text[2048] = {};
    std::memcpy(text, data->data, std::min<std::size_t>(data->size, sizeof text - 1));
    if (std::strcmp(text, "startrecord") != 0) return 1;
    if (_unsettled) {
        Log::Info("Zonique: startrecord before a selection is complete: refused");
        return -1;
    }
    EndDialog();
    return 1;
}

void CCapDlg::OnCommand(int id) {
    if (id == 1001) _tracker.m_rect = {0, 0, 0, 0};
    if (id == 1000 || id == 1001) EndDialog();
}

void CCapDlg::EndDialog() {
    _ended = true;
    if (_overlay) _overlay->show(false);
}

void CCapDlg::describe(Json::Value& state) const {
    platform::Window::describe(state);
    Json::Value& picker = state["picker"];
    picker["state"] = _state;
    picker["selection"] = RectJson(_tracker.m_rect);
    picker["hover"] = RectJson(_hover);
    picker["unsettled"] = _unsettled;
    picker["overlay"] = _overlay && _overlay->visible();
    picker["bar"] = _bar.IsWindowVisible();
    picker["barRect"] = RectJson(_bar.windowRect());
    picker["label"] = _label.IsWindowVisible();
    picker["labelSize"] = std::to_string(_label.shownWidth()) + "x" + std::to_string(_label.shownHeight());
    picker["hint"] = _hint.IsWindowVisible();
    Json::Value monitors(Json::arrayValue);
    for (const Rect& m : _facts.monitors) monitors.append(RectJson(m));
    picker["monitors"] = monitors;
}

}  // namespace zonique
