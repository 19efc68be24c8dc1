#pragma once

#include <string>

#include "platform/ui/UIWindow.h"

// The confirmation box: a title, a question, confirm and cancel. It runs
// modally over its parent; the messages and timers of the thread's other
// windows keep being handled meanwhile.
class CMsgWnd : public platform::ui::UIWindow {
public:
    CMsgWnd() { setRole(platform::WindowRole::Notification); }

protected:
    std::string windowClassName() const override { return "MsgWnd"; }
    std::string skinFile() const override { return "toast.xml"; }
    void onClick(platform::ui::Notification& notification) override;
    // Enter confirms, Escape cancels.
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
};

// Shows the box over `parent` and waits for the answer: 1 confirmed, 0
// otherwise (cancel, the close button, a closing from outside). An empty
// title or text keeps the layout's own. Runs on the parent's thread.
int ShowMessageBox(platform::WindowHandle parent, const std::string& title, const std::string& text);
// Closes the box that ShowMessageBox runs, if one is open (any thread).
void CloseMessageBox();
