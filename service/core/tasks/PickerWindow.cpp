#include "service/core/tasks/PickerWindow.h"

#include <json/value.h>

#include <map>
#include <mutex>

namespace {

// The open pickers and the stop flag each was given.
std::mutex openMutex;
std::map<platform::WindowHandle, const std::atomic<bool>*> openPickers;

}  // namespace

PickerWindow::PickerWindow(Settings settings) : _settings(std::move(settings)) {}

std::string PickerWindow::Run(const std::atomic<bool>* stop) {
    platform::WindowHandle owner = 0;
    for (const std::string& title : _settings.ownerTitles) {
        owner = platform::Window::findByTitle(title);
        if (owner != 0) {
            _ownerTitle = title;
            break;
        }
    }
    create("LumoPicker", _settings.title, owner);
    {
        std::lock_guard lock(openMutex);
        if (stop != nullptr && stop->load()) {
            destroy();
            return "";
        }
        openPickers[handle()] = stop;
    }
    const platform::WindowHandle picker = handle();
    showModal(true);
    {
        std::lock_guard lock(openMutex);
        openPickers.erase(picker);
    }
    return _chosen;
}

void PickerWindow::CloseAll(const std::atomic<bool>* stop) {
    std::lock_guard lock(openMutex);
    for (const auto& [picker, flag] : openPickers) {
        if (flag == stop) platform::Window::postMessage(picker, platform::WM_CLOSE, 1, 0);
    }
}

platform::LResult PickerWindow::handleMessage(platform::MessageId id, platform::WParam wParam,
                                              platform::LParam lParam) {
    if (id == platform::WM_COPYDATA && lParam != 0) {
        _chosen = std::string(reinterpret_cast<const platform::CopyData*>(lParam)->text());
        close(1);
        return 1;
    }
    return defaultHandling(id, wParam, lParam);
}

void PickerWindow::describe(Json::Value& state) const {
    platform::Window::describe(state);
    Json::Value& picker = state["picker"];
    picker["owner"] = _ownerTitle;
    picker["instruction"] = _settings.instruction;
    picker["filter"] = _settings.filter;
    picker["pattern"] = _settings.pattern;
}
