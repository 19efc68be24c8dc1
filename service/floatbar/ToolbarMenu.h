#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/MenuWnd.h"
#include "service/core/Monitors.h"
#include "service/floatbar/LessonMenu.h"

// What the toolbar's context menu asks of the main window: whether a
// recording runs, and the upload list's counts (none while there is no list).
struct ToolbarMenuContext {
    std::function<bool()> isRecording;
    std::function<UploadCounts()> uploadCounts;
};

// The toolbar's context menu (517): opened by a right click, at most once a
// second, placed beside the cursor so that it stays on the monitor; a chosen
// item comes back to the toolbar as message 1145. UI thread only.
class ToolbarMenu {
public:
    // `dpi` chooses the menu's layout and its icons.
    explicit ToolbarMenu(int dpi) : _dpi(dpi) {}

    // Given once by the main window after the creation.
    void SetContext(ToolbarMenuContext context) { _context = std::move(context); }

    // The gap between two menus counts from `now`.
    void Restart(std::uint32_t now) { _lastOpened = now; }
    // A menu may open now (a second since the last), which then counts as opened.
    bool Due(std::uint32_t now);

    // The menu for `target` at the cursor on `monitor`; `facts` say the
    // toolbar's side, the context adds the recording and the uploads. A
    // menu that cannot be built is logged and none shows.
    void Open(platform::WindowHandle target, int x, int y, const MonitorRect& monitor, int height,
              LessonMenuFacts facts);
    // The height the menu is taken to need: a logged-out menu is shorter.
    int Height(bool loggedOut, const int (&heights)[5]) const;

    bool IsOpen() const { return _menu && _menu->exists(); }
    platform::WindowHandle Handle() const { return IsOpen() ? _menu->handle() : 0; }

    // The menu's corner at the cursor (`y` may move up to keep it on the
    // monitor) and the MenuWnd alignment flags.
    static int Alignment(int x, int& y, const MonitorRect& monitor, int height);

private:
    const int _dpi;
    ToolbarMenuContext _context;
    std::uint32_t _lastOpened = 0;
    std::unique_ptr<platform::ui::MenuWnd> _menu;
};
