#pragma once

#include <atomic>
#include <string>

#include "platform/ui/UIWindow.h"

// The resizable frame that the service lays around the web-page client's
// caption window ("字幕"), 8 pixels out on the left and top: resizing the
// frame resizes the captions. It also brings the client's relay window
// ("字幕中转") under the mouse and clicks it. Lives on the main window's
// thread; the messages are posted to it.
class CaptionWnd : public platform::ui::UIWindow {
public:
    // 2028, wParam 1 attach, 0 detach and hide, 2 click the relay window.
    static constexpr platform::MessageId kShowCaption = 2028;
    // Detach and hide.
    static constexpr platform::MessageId kHideCaption = 2030;

    // The extended styles it keeps: no taskbar button once made.
    static constexpr unsigned kExAppWindow = 0x00040000;
    static constexpr unsigned kExToolWindow = 0x00000080;
    static constexpr unsigned kExWindowEdge = 0x00000100;

    // The frame's edges, as a non-client hit test names them.
    enum HitTest {
        kHitClient = 1,
        kHitCaption = 2,
        kHitLeft = 10,
        kHitRight = 11,
        kHitTop = 12,
        kHitTopLeft = 13,
        kHitTopRight = 14,
        kHitBottom = 15,
        kHitBottomLeft = 16,
        kHitBottomRight = 17,
    };

    // Made shown, detached; the main window hides it at once.
    CaptionWnd();

    bool IsAttached() const { return _attached; }
    unsigned ExtendedStyle() const { return _exStyle; }
    // The part of the frame at a point in client coordinates.
    HitTest OnNcHitTest(int x, int y) const;

protected:
    std::string windowClassName() const override { return "CaptionWnd"; }
    std::string skinFile() const override { return "CaptionWnd.xml"; }
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    // The dump adds "attached", "exStyle" and "taskbarButton" to "window".
    void describe(Json::Value& state) const override;

private:
    void Attach();
    void Detach();
    void Follow();
    void ClickRelayWindow();

    std::atomic<bool> _attached{false};
    std::atomic<unsigned> _exStyle{kExWindowEdge};
    platform::WindowHandle _captionWindow = 0;
    int _lastWidth = 0;
    int _lastHeight = 0;
};
