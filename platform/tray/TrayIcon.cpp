#include "platform/tray/TrayIcon.h"

#include <algorithm>
#include <mutex>

#include "platform/tray/TrayPresence.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// The notification area of this process, keyed by the icon object.
struct TrayArea {
    std::mutex mutex;
    std::vector<std::pair<const TrayIcon*, TrayIcon::Shown>> icons;  // guarded by mutex

    auto find(const TrayIcon* icon) {
        return std::find_if(icons.begin(), icons.end(), [icon](const auto& entry) { return entry.first == icon; });
    }
};

TrayArea& Area() {
    static TrayArea area;
    return area;
}

}  // namespace

TrayIcon::TrayIcon() = default;

TrayIcon::~TrayIcon() { remove(); }

bool TrayIcon::create(WindowHandle owner, int iconId, const std::string& tooltip, MessageId callbackMessage) {
    {
        auto& area = Area();
        std::lock_guard<std::mutex> lock(area.mutex);
        if (area.find(this) != area.icons.end()) {
            return false;
        }
        area.icons.emplace_back(this, Shown{owner, iconId, tooltip, callbackMessage});
    }
    _presence = tray::TrayPresence::open(iconId, tooltip, [this](MessageId mouseMessage) { click(mouseMessage); });
    return true;
}

void TrayIcon::remove() {
    // Outside the area's lock: the presence's thread may be in click().
    _presence.reset();
    auto& area = Area();
    std::lock_guard<std::mutex> lock(area.mutex);
    auto it = area.find(this);
    if (it != area.icons.end()) {
        area.icons.erase(it);
    }
}

bool TrayIcon::exists() const {
    auto& area = Area();
    std::lock_guard<std::mutex> lock(area.mutex);
    return area.find(this) != area.icons.end();
}

void TrayIcon::setTooltip(const std::string& tooltip) {
    {
        auto& area = Area();
        std::lock_guard<std::mutex> lock(area.mutex);
        auto it = area.find(this);
        if (it == area.icons.end()) return;
        it->second.tooltip = tooltip;
    }
    if (_presence) _presence->setTooltip(tooltip);
}

std::string TrayIcon::tooltip() const {
    auto& area = Area();
    std::lock_guard<std::mutex> lock(area.mutex);
    auto it = area.find(this);
    return it == area.icons.end() ? std::string() : it->second.tooltip;
}

bool TrayIcon::click(MessageId mouseMessage) const {
    Shown icon;
    {
        auto& area = Area();
        std::lock_guard<std::mutex> lock(area.mutex);
        auto it = area.find(this);
        if (it == area.icons.end()) {
            return false;
        }
        icon = it->second;
    }
    return Window::postMessage(icon.owner, icon.callbackMessage, static_cast<WParam>(icon.iconId),
                               static_cast<LParam>(mouseMessage));
}

std::vector<TrayIcon::Shown> TrayIcon::shown() {
    auto& area = Area();
    std::lock_guard<std::mutex> lock(area.mutex);
    std::vector<Shown> icons;
    for (const auto& entry : area.icons) {
        icons.push_back(entry.second);
    }
    return icons;
}

}  // namespace platform
