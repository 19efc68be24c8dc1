#include "service/speech/ProcessWindows.h"

#include "platform/window/Window.h"

bool FindProcessWindows(std::uint32_t processId, std::vector<platform::WindowHandle>* windows) {
    for (const platform::WindowInfo& window : platform::Window::list()) {
        if (static_cast<std::uint32_t>(window.pid) == processId) windows->push_back(window.handle);
    }
    return true;
}
