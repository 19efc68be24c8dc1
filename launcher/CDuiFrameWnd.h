#pragma once

#include "platform/ui/UIWindow.h"

// The tip strip: a small topmost window at the top of the screen whose
// background steps through four frames every 500 ms until it is closed.
// The first frame comes about 510 ms after start in the plain mode (a 10 ms
// start timer, then the frame timer), 500 ms in the other.
class CDuiFrameWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::TimerId kStartTimer = 2024;
    static constexpr platform::TimerId kFrameTimer = 2025;
    static constexpr unsigned kStartDelayMs = 10;
    static constexpr unsigned kFramePeriodMs = 500;
    // The nominal size of the strip, by which it is placed.
    static constexpr int kWidth = 206;
    static constexpr int kHeight = 40;

    // `splashMode` picks the frames: 2 the "th_" set, else the plain one.
    explicit CDuiFrameWnd(int splashMode) : _splashMode(splashMode) { setRole(platform::WindowRole::Splash); }

protected:
    std::string windowClassName() const override { return "lumo_launcher"; }
    std::string skinFile() const override { return "StartTip.xml"; }
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void ShowNextFrame();

    const int _splashMode;
    platform::ui::Control* _background = nullptr;  // "vlayout_background"
    // The frame shown last: 0 at start, so the frames come 1, 2, 3, 0, 1 ...
    int _frameIndex = 0;
};
