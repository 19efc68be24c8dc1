#pragma once

#include <string>

#include "platform/ui/UIWindow.h"

// The translucent cover that the upload list lays over itself, run
// modally. Closing it (the system close, Enter or Escape) ends its own run
// only, never the loop of the thread around it.
class CPopWnd : public platform::ui::UIWindow {
public:
    static constexpr int kAlpha = 120;

    explicit CPopWnd(platform::WindowHandle parent);

protected:
    std::string windowClassName() const override { return "PopWnd"; }
    std::string skinFile() const override { return "popup.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
};
