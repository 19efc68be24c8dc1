#pragma once

#include <string>

#include "platform/ui/UIWindow.h"

// Gives the foreground back to a running slide show: on 1251 with a
// nonzero wParam it takes the foreground itself for a moment, hands it to
// the slide-show window and puts the caption window back on top. A window
// of another process counts as much as one of this.
class FocusTransitWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kHandOver = 1251;

    explicit FocusTransitWnd(platform::WindowHandle owner);

protected:
    std::string windowClassName() const override { return "FocusTransitWnd"; }
    std::string skinFile() const override { return "FocusTransitWnd.xml"; }
    void initWindow() override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void HandOver();

    int _screenWidth = 0;
    int _screenHeight = 0;
};
