#include "service/mainframe/TrayMenu.h"

#include "common/log/LogFront.h"
#include "platform/display/Pointer.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/floatbar/LessonMenu.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"

TrayMenu::TrayMenu(SessionState& session, Toolbars& toolbars) : _session(session), _toolbars(toolbars) {}

void TrayMenu::ShowTrayMenu(platform::WindowHandle mainWindow) {
    using platform::ui::MenuWnd;
    _trayMenu.reset();
    const int dpi = _session.GetStartParams().systemDpi;
    const platform::PointerPosition pointer = platform::QueryPointer().value_or(platform::PointerPosition{});
    auto menu = std::make_unique<MenuWnd>(MenuFileOfDpi(dpi));
    try {
        menu->Init(mainWindow, pointer.x, pointer.y, MenuWnd::kRight | MenuWnd::kBottom);
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("no tray menu: ", e.what());
        return;
    }
    LessonMenuFacts facts;
    facts.loggedIn = !_session.GetUserId().empty();
    facts.recording = _session.IsRecording();
    facts.hasToolbar = _toolbars.GetModes(facts.noCaption, facts.areaMode);
    facts.uploads = _toolbars.GetUploadCounts();
    FillLessonMenu(*menu, facts, dpi);
    _trayMenu = std::move(menu);
}
