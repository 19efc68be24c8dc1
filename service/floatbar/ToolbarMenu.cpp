#include "service/floatbar/ToolbarMenu.h"

#include "common/log/LogFront.h"
#include "platform/ui/LayoutBuilder.h"

namespace {

constexpr std::uint32_t kMenuGapMs = 1000;

}  // namespace

bool ToolbarMenu::Due(std::uint32_t now) {
    if (now - _lastOpened < kMenuGapMs) return false;
    _lastOpened = now;
    return true;
}

int ToolbarMenu::Height(bool loggedOut, const int (&heights)[5]) const {
    const int band = MenuDpiBand(_dpi);
    return loggedOut ? 200 * (band + 1) : heights[band];
}

int ToolbarMenu::Alignment(int x, int& y, const MonitorRect& monitor, int height) {
    using platform::ui::MenuWnd;
    int alignment = MenuWnd::kLeft | MenuWnd::kTop;
    if (x > monitor.right - height) alignment = MenuWnd::kRight;
    if (y > monitor.bottom - height && y > height) alignment |= MenuWnd::kBottom;
    if (y < monitor.bottom - height && y > height) alignment |= MenuWnd::kTop;
    if (y > monitor.bottom - height && y < height) {
        y = monitor.bottom - height;
        alignment |= MenuWnd::kTop;
    }
    return alignment;
}

void ToolbarMenu::Open(platform::WindowHandle target, int x, int y, const MonitorRect& monitor, int height,
                       LessonMenuFacts facts) {
    _menu.reset();
    const int alignment = Alignment(x, y, monitor, height);
    auto menu = std::make_unique<platform::ui::MenuWnd>(MenuFileOfDpi(_dpi));
    try {
        menu->Init(target, x, y, alignment);
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("toolbar: no context menu: ", e.what());
        return;
    }
    facts.recording = _context.isRecording && _context.isRecording();
    if (_context.uploadCounts) facts.uploads = _context.uploadCounts();
    FillLessonMenu(*menu, facts, _dpi);
    _menu = std::move(menu);
}
