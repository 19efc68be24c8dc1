#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "platform/Waker.h"
#include "platform/WorkerThreads.h"
#include "platform/tray/TrayPresence.h"

namespace platform::tray {

// The icon as a window docked in the X system tray (the XEmbed way: the
// owner of "_NET_SYSTEM_TRAY_S<screen>" gets a SYSTEM_TRAY_REQUEST_DOCK and
// takes the window in). The window shows the icon at whatever size the tray
// gives it, on the tray's own visual when it offers one with alpha; its
// name carries the tool tip. A tray that goes away leaves the window
// hidden; the next tray that announces itself takes it in again. A
// connection and a thread of its own, so that the windows' display is left
// alone.
class XEmbedTrayIcon : public TrayPresence {
public:
    // Null, with a line in the log, when no X server answers or no system
    // tray runs on its screen.
    static std::unique_ptr<XEmbedTrayIcon> open(int iconId, const std::string& tooltip, TrayClick click);
    ~XEmbedTrayIcon() override;

    void setTooltip(const std::string& tooltip) override;

private:
    struct Atoms;

    XEmbedTrayIcon(xcb_connection_t* xcb, xcb_screen_t* screen, xcb_atom_t selection, int iconId, TrayClick click);
    void makeWindow(xcb_window_t tray, const std::string& tooltip);
    void requestDock(xcb_window_t tray);
    void handle(const xcb_generic_event_t* event);
    void run();
    void paint();

    xcb_connection_t* const _xcb;
    xcb_screen_t* const _screen;
    const xcb_atom_t _selection;  // "_NET_SYSTEM_TRAY_S<screen>"
    const int _iconId;
    const TrayClick _click;
    std::unique_ptr<Atoms> _atoms;
    xcb_window_t _window = 0;
    xcb_gcontext_t _gc = 0;
    xcb_colormap_t _colormap = 0;
    std::uint8_t _depth = 0;
    int _width = 0;   // the reader thread's
    int _height = 0;  // the reader thread's
    Waker _stop;
    WorkerThreads _reader;
};

}  // namespace platform::tray
