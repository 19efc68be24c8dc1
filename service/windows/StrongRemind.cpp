#include "service/windows/StrongRemind.h"

#include <iterator>

#include "platform/window/Window.h"
#include "service/core/LocalNotice.h"
#include "service/core/Monitors.h"
#include "service/core/processes/PeerPorts.h"

void SendStrongRemind(const std::string& remindType, Poco::JSON::Object extra) {
    extra.set("remindType", remindType);
    NotifyPeer(WebClientPort, "strongRemind", 60009, extra);
}

platform::Rect PrimaryScreen() {
    std::size_t primary = 0;
    const auto monitors = EnumMonitors(&primary);
    if (monitors.empty()) return {0, 0, 1920, 1080};
    const MonitorRect& screen =
        *std::next(monitors.begin(), static_cast<long>(primary < monitors.size() ? primary : 0));
    return {screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top};
}

platform::Rect AboveTaskBar(int width, int height) {
    const platform::Rect screen = PrimaryScreen();
    int taskBar = 0;
    platform::WindowPlacement bar;
    if (const platform::WindowHandle window = platform::Window::findByClass("Shell_TrayWnd")) {
        if (platform::Window::placementOf(window, bar) == platform::SendStatus::Ok) taskBar = bar.rect.height;
    }
    return {screen.width - width, screen.height - taskBar - height, width, height};
}
