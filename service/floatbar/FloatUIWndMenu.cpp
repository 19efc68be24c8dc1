// The toolbar's context menu: opened by a right click, at most once a
// second, placed beside the cursor so that it stays on the monitor; a
// chosen item comes back as message 1145.
#include "platform/TickCount.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/log/ServiceLog.h"

namespace {

constexpr std::uint32_t kMenuGapMs = 1000;

}  // namespace

void FloatUIWnd::ShowContextMenu(platform::LParam point) {
    using platform::ui::MenuWnd;
    const std::uint32_t now = platform::TickCount::now();
    if (now - _lastMenuTick < kMenuGapMs) return;
    _lastMenuTick = now;
    TrackCursor(point);
    _contextMenu.reset();

    _monitors.Refresh();
    int index = _monitors.IndexAt(_cursorX, _cursorY);
    if (index >= _monitors.Count()) index = _monitors.Primary();
    const MonitorRect monitor = _monitors.At(index);
    // The height the menu is taken to need.
    const int band = MenuDpiBand(_dpi);
    const int height = _ballState == kLoggedOut ? 200 * (band + 1) : _metrics.menuHeights[band];
    int y = _cursorY;
    int alignment = MenuWnd::kLeft | MenuWnd::kTop;
    if (_cursorX > monitor.right - height) alignment = MenuWnd::kRight;
    if (y > monitor.bottom - height && y > height) alignment |= MenuWnd::kBottom;
    if (y < monitor.bottom - height && y > height) alignment |= MenuWnd::kTop;
    if (y > monitor.bottom - height && y < height) {
        y = monitor.bottom - height;
        alignment |= MenuWnd::kTop;
    }

    auto menu = std::make_unique<MenuWnd>(MenuFileOfDpi(_dpi));
    try {
        menu->Init(handle(), _cursorX, y, alignment);
    } catch (const platform::ui::LayoutError& e) {
        ServiceLog::Error("toolbar: no context menu: ", e.what());
        return;
    }
    LessonMenuFacts facts;
    facts.loggedIn = !GetUserId().empty();
    facts.recording = _menuContext.isRecording && _menuContext.isRecording();
    facts.noCaption = _noCaption;
    facts.areaMode = _areaMode != 0;
    if (_menuContext.uploadCounts) facts.uploads = _menuContext.uploadCounts();
    FillLessonMenu(*menu, facts, _dpi);
    _contextMenu = std::move(menu);
}
