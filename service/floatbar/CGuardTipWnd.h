#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/ui/UIWindow.h"

// The first-use hint beside the floating ball: one line and a button. The
// built-in guide (SetDefaultTip) says in two steps that a click on the ball
// starts a recording and that a right click or a long press offers more;
// in text mode it shows a line of the web page (ShowTipText) until its
// button is clicked. Timer 1008 hides a hint three seconds after it last
// started. The main window owns the one tip; it is hidden, never destroyed,
// between uses.
//
// UI thread, but for ShowTipText, which only stores and posts.
class CGuardTipWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kShowText = 1126;
    static constexpr platform::TimerId kHideTimer = 1008;

    // Creates the window owned by `owner` (the caller hides it). Throws
    // platform::ui::LayoutError when the layout cannot be built.
    explicit CGuardTipWnd(platform::WindowHandle owner);
    ~CGuardTipWnd() override;

    // The guide's first step; the caller shows the window.
    void SetDefaultTip();
    // A text of the web page, shown with the button "赶快试一试"; any thread.
    void ShowTipText(std::string text);

protected:
    std::string windowClassName() const override { return "GuardTipWnd"; }
    std::string skinFile() const override { return "guardtip.xml"; }
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

private:
    void SetTexts(const std::string& tip, const std::string& button);

    int _guideStep = 1;
    std::atomic<bool> _textMode{false};
    int _tickCount = 0;
    std::mutex _textMutex;
    std::string _tipText;  // guarded by _textMutex
    platform::ui::Control* _tipLabel = nullptr;
    platform::ui::Control* _okButton = nullptr;
};
