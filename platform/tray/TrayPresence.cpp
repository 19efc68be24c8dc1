#include "platform/tray/TrayPresence.h"

#include "platform/tray/StatusNotifierItem.h"
#include "platform/tray/TrayTrace.h"
#include "platform/tray/XEmbedTrayIcon.h"

namespace platform::tray {

std::unique_ptr<TrayPresence> TrayPresence::open(int iconId, const std::string& tooltip, TrayClick click) {
    if (auto item = StatusNotifierItem::open(iconId, tooltip, click)) return item;
    if (auto icon = XEmbedTrayIcon::open(iconId, tooltip, click)) return icon;
    TrayTrace("neither a StatusNotifierWatcher nor a system tray: the icon is not shown");
    return nullptr;
}

}  // namespace platform::tray
