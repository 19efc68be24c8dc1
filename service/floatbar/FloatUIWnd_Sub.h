#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"
#include "service/floatbar/FloatTip.h"

// The audio-source window beside the floating toolbar: the teacher chooses
// what a recording takes as sound, 0 the microphone only ("AudioCapture"),
// 1 the microphone and the computer's sound mixed ("CapAndRen"), 2 the
// computer's sound only ("AudioRender"). A choice goes to the toolbar as
// message 6042 (lParam the type) and the window hides; the buttons show the
// type that the main window confirmed (SetRemixType) the next time it opens.
// A choice of one source alone explains itself in a toast (FloatTip).
//
// UI thread; SetRemixType may come from any thread.
class FloatUIWnd_Sub : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kSourceChosen = 6042;

    // Creates the window (hidden by the toolbar) and its toast. Throws
    // platform::ui::LayoutError when a layout cannot be built.
    FloatUIWnd_Sub(platform::WindowHandle owner, int step);
    ~FloatUIWnd_Sub() override;

    void SetRemixType(int type);
    int GetRemixType() const { return _remixType; }
    FloatTip& Tip() const { return *_tip; }

protected:
    // For the 150 % toolbar's window: the members only; Create() makes the
    // window once the derived object can answer for its names.
    struct Deferred {};
    FloatUIWnd_Sub(platform::WindowHandle owner, int step, Deferred);
    void Create();

    std::string windowClassName() const override { return "FloatUIWnd_Sub"; }
    std::string skinFile() const override;
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

private:
    // SetRemixType from another thread: the buttons change on this one.
    static constexpr platform::MessageId kShowRemixType = platform::WM_APP + 42;

    void UpdateSourceButtons(int type);
    void Choose(int type, const char* tip);

    const platform::WindowHandle _owner;
    const int _step;
    std::atomic<int> _remixType{0};
    std::unique_ptr<FloatTip> _tip;
};
