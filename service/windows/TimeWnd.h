#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"

class HotKeyTipUIWnd;

// The countdown of a recording's start: a borderless square in the middle
// of the area to be recorded, three pictures one second apart, then the
// ring until the recording runs (unless the start no longer wants it).
// It owns the hot-key strip shown beside it while it counts down, and
// hands that strip the hot keys' texts.
class CTimeWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kStart = 5025;
    static constexpr platform::MessageId kEnd = 5026;  // wParam 0
    static constexpr platform::TimerId kStepTimer = 2026;
    static constexpr platform::TimerId kHideTimer = 2027;

    // `dpi` chooses the hot-key strip's scale.
    CTimeWnd(platform::WindowHandle owner, int dpi);
    ~CTimeWnd() override;

    // Any thread; read at the next start.
    void SetArea(int x, int y, int width, int height);
    void SetNoRing(int noRing) { _noRing = noRing; }
    // The recorder host was started for the coming recording.
    void SetRecorderStarted(int value) { _recorderStarted = value; }
    // The text of a recording hot key for the strip beside the countdown:
    // kind 1 start and stop, 0 pause and resume; a key that did not
    // register (`ok` false) shows no text. Other kinds change nothing.
    // Any thread; nothing without the strip.
    void SetHotKey(int kind, const std::string& text, bool ok);

protected:
    std::string windowClassName() const override { return "DUIMainFrame"; }
    std::string skinFile() const override { return "TimeCount.xml"; }
    void initWindow() override;
    // The state beside the controls: "countdown" {"step", "noRing", "recorderStarted"}.
    void describe(Json::Value& state) const override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Start();
    void Step();
    void End();

    int _step = -1;
    std::atomic<int> _x{0}, _y{0}, _width{0}, _height{0};
    std::atomic<int> _noRing{0};
    std::atomic<int> _recorderStarted{0};
    const int _dpi;
    // Made by initWindow, before the window can be found.
    std::unique_ptr<HotKeyTipUIWnd> _hotKeyTip;
};
