#pragma once

#include <atomic>
#include <mutex>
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
    // The text of a recording hot key for the tip beside the countdown:
    // kind 1 start and stop, 0 pause and resume; a key that did not
    // register (`ok` false) shows no text. Other kinds change nothing.
    void SetHotKey(int kind, const std::string& text, bool ok);

protected:
    std::string windowClassName() const override { return "DUIMainFrame"; }
    std::string skinFile() const override { return "TimeCount.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    // The dump adds the hot keys' texts ("hotKeyTip").
    void describe(Json::Value& state) const override;

private:
    void Start();
    void Step();
    void End();

    int _step = -1;
    std::atomic<int> _x{0}, _y{0}, _width{0}, _height{0};
    std::atomic<int> _noRing{0};
    mutable std::mutex _hotKeyMutex;
    std::string _startStopKey;    // guarded by _hotKeyMutex
    std::string _pauseResumeKey;  // guarded by _hotKeyMutex
};
