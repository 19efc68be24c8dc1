#include "service/windows/MsgWnd.h"

#include <strings.h>

#include <atomic>

#include "common/log/LogFront.h"
#include "platform/window/Keys.h"

namespace {

// The box that ShowMessageBox runs; 0 while none is open.
std::atomic<platform::WindowHandle> OpenBox{0};

bool SameName(const std::string& name, const char* expected) { return ::strcasecmp(name.c_str(), expected) == 0; }

}  // namespace

void CMsgWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    if (name == "closebtn" || SameName(name, "cancel_btn")) {
        close(0);
    } else if (SameName(name, "confirm_btn")) {
        close(1);
    }
}

platform::LResult CMsgWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    if (id == platform::WM_KEYDOWN && wParam == platform::VK_RETURN) {
        close(1);
        return 0;
    }
    if (id == platform::WM_KEYDOWN && wParam == platform::VK_ESCAPE) {
        close(0);
        return 0;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

int ShowMessageBox(platform::WindowHandle parent, const std::string& title, const std::string& text) {
    CMsgWnd box;
    try {
        box.create(parent, "msgwnd");
    } catch (const std::exception& e) {
        Log::Error("confirmation box not shown: ", e.what());
        return 0;
    }
    platform::WindowPlacement owner;
    if (parent != 0 && platform::Window::placementOf(parent, owner) == platform::SendStatus::Ok) {
        box.centerIn(owner.rect);
    }
    if (!title.empty()) {
        if (platform::ui::Control* label = box.findControl("MessageTitle")) label->setText(title);
    }
    if (!text.empty()) {
        if (platform::ui::Control* label = box.findControl("MessageText")) label->setText(text);
    }
    OpenBox = box.handle();
    const int answer = box.showModal();
    OpenBox = 0;
    return answer == 1 ? 1 : 0;
}

void CloseMessageBox() {
    if (const platform::WindowHandle box = OpenBox.exchange(0))
        platform::Window::postMessage(box, platform::WM_CLOSE, 0);
}
