#pragma once

#include <string>

#include "platform/ui/UIWindow.h"

// The plain window that the main window makes at start-up and keeps hidden
// for the life of the process.
class BACKWINDOW : public platform::ui::UIWindow {
public:
    // Made shown, as its styles ask; the main window hides it at once.
    explicit BACKWINDOW(int owner);

protected:
    std::string windowClassName() const override { return "BackWindow"; }
    std::string skinFile() const override { return "BackWindow.xml"; }
    void initWindow() override;

private:
    const int _owner;  // the main window's, kept as given
};
