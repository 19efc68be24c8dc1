#pragma once

#include <string>

#include "service/core/TipWindow.h"

// A toast of one line beside its owner window (the audio-source window):
// it sizes itself to its text, shows beside its owner on message 3026 and
// hides itself 2000 ms later; closing it only hides it and tells the owner
// (3027).
class FloatTip : public TipWindow {
public:
    static constexpr platform::MessageId kClosed = 3027;
    static constexpr unsigned kShownMs = 2000;

    explicit FloatTip(platform::WindowHandle owner);

    // Sets the label's text and sizes the window to it.
    void SetTipText(const std::string& text);

protected:
    std::string windowClassName() const override { return "FloatTipUIWnd"; }
    std::string skinFile() const override { return "floatToast.xml"; }
    void ShowByOwner() override;
    void TellOwnerClosed() override;
};
