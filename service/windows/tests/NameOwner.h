#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/window/Window.h"
#include "service/windows/RenameUIWnd.h"

// The main window as the naming dialog meets it: the names of 3027, each
// with its lParam.
class NameOwner : public platform::Window {
public:
    NameOwner() { create("Velmaro", "Lumora"); }
    ~NameOwner() override {
        if (exists()) destroy();
    }
    std::vector<std::pair<std::string, platform::LParam>> names;

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id == RenameUIWnd::kNamed) {
            const auto* name = handedOver<std::string>();
            names.emplace_back(name != nullptr ? *name : "(none)", lParam);
        }
        return Window::handleMessage(id, wParam, lParam);
    }
};
