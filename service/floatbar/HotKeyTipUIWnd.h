#pragma once

#include <mutex>
#include <string>

#include "platform/ui/UIWindow.h"

// The strip at the top centre of the screen that, while the countdown
// before a recording runs, names the two recording hot keys: one line for
// start and stop, one for pause and resume. A hot key that could not be
// registered reads "快捷键冲突，请到设置中修改" in red; when neither could,
// one notice stands instead of both lines. The countdown window owns it,
// gives it the texts, shows it (Relayout) and closes it, which only hides it.
//
// UI thread; SetHotKeyText from any thread.
class HotKeyTipUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kFill = 6041;

    // Creates the hidden window; `dpi` chooses the scale step. Throws
    // platform::ui::LayoutError when the layout cannot be built.
    explicit HotKeyTipUIWnd(int dpi);
    ~HotKeyTipUIWnd() override;

    // Kind 1 the start/stop hot key, 0 the pause/resume one: its text
    // ("Ctrl+Alt+" and the key) when it was registered, else empty.
    void SetHotKeyText(int kind, const std::string& text, bool ok);
    // Sizes, places and shows the strip; its lines are filled by the
    // message it posts itself.
    void Relayout();

protected:
    std::string windowClassName() const override { return "HotKeyTipUIWnd"; }
    std::string skinFile() const override { return "hottip.xml"; }
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Fill();
    void FillLine(const char* label, const char* title, const char* content, const std::string& key);
    void SetBackground();

    const int _dpi;
    int _scaleStep = 1;
    std::mutex _keyMutex;
    std::string _startStopKey;    // guarded by _keyMutex
    std::string _pauseResumeKey;  // guarded by _keyMutex
};
