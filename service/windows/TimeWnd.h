#pragma once

#include <atomic>
#include <string>

#include "platform/ui/UIWindow.h"

// The countdown of a recording's start: a borderless square in the middle
// of the area to be recorded, three pictures one second apart, then the
// ring until the recording runs (unless the start no longer wants it).
class CTimeWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kStart = 5025;
    static constexpr platform::MessageId kEnd = 5026;  // wParam 0
    static constexpr platform::TimerId kStepTimer = 2026;
    static constexpr platform::TimerId kHideTimer = 2027;

    explicit CTimeWnd(platform::WindowHandle owner);

    // Any thread; read at the next start.
    void SetArea(int x, int y, int width, int height);
    void SetNoRing(int noRing) { _noRing = noRing; }

protected:
    std::string windowClassName() const override { return "DUIMainFrame"; }
    std::string skinFile() const override { return "TimeCount.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Start();
    void Step();
    void End();

    int _step = -1;
    std::atomic<int> _x{0}, _y{0}, _width{0}, _height{0};
    std::atomic<int> _noRing{0};
};
