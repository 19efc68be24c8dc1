// The toolbar's right click: its context menu (ToolbarMenu) beside the
// cursor, on the monitor under it.
#include "platform/TickCount.h"
#include "service/floatbar/FloatUIWnd.h"

void FloatUIWnd::ShowContextMenu(platform::LParam point) {
    if (!_menu.Due(platform::TickCount::now())) return;
    _drag.Track(rect(), point);
    _monitors.Refresh();
    int index = _monitors.IndexAt(_drag.CursorX(), _drag.CursorY());
    if (index >= _monitors.Count()) index = _monitors.Primary();
    LessonMenuFacts facts;
    facts.loggedIn = !GetUserId().empty();
    facts.noCaption = _settings.NoCaption();
    facts.areaMode = _settings.AreaMode() != 0;
    _menu.Open(handle(), _drag.CursorX(), _drag.CursorY(), _monitors.At(index),
               _menu.Height(_ballState == kLoggedOut, _metrics.menuHeights), facts);
}
