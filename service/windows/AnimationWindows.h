#pragma once

#include <string>

#include "platform/ui/UIWindow.h"

// The microphone's animated level beside the caption window: 3032 sets the
// mode (0 off, 1 the stopped picture, 2 the normal frames, 3 the active
// ones), 3033 chooses the frames, timer 1009 steps them every 70 ms.
class VolumnAnimationWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kMode = 3032;
    static constexpr platform::MessageId kActive = 3033;
    static constexpr platform::TimerId kFrameTimer = 1009;
    static constexpr int kFrames = 30;

    VolumnAnimationWnd();

protected:
    std::string windowClassName() const override { return "VolumnAnimationWnd"; }
    std::string skinFile() const override { return "VolumnAnimationWnd.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void SetMode(int mode);
    void SetActive(bool active);
    void Step();
    void HideAll();
    void ShowFrame(int set, int frame, bool visible);

    int _frame = 1;  // the next frame, 1 to 30
    int _mode = 3;
};
