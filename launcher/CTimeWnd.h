#pragma once

#include "platform/ui/UIWindow.h"

// The preload window: centred on the screen, its layout chosen by the
// monitor's DPI; no timer and no animation.
class CTimeWnd : public platform::ui::UIWindow {
public:
    // From this DPI on, the window takes its double-size layout.
    static constexpr int kDoubleSizeDpi = 192;

    explicit CTimeWnd(int monitorDpi) : _monitorDpi(monitorDpi) { setRole(platform::WindowRole::Splash); }

    // The nominal size at the DPI, by which the window is placed.
    static platform::Rect NominalSize(int monitorDpi);

protected:
    std::string windowClassName() const override { return "lumo_launcher"; }
    std::string skinFile() const override;
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    const int _monitorDpi;
};
