#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/UIWindow.h"

// The small tip that floats over the naming dialog for two seconds.
class TipUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kShow = 3025;
    static constexpr platform::MessageId kShowOverOwner = 3026;
    static constexpr platform::TimerId kHideTimer = 1625;

    explicit TipUIWnd(platform::WindowHandle owner);
    void SetTipText(const std::string& text);

protected:
    std::string windowClassName() const override { return "TipUIWnd"; }
    std::string skinFile() const override { return "tip.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    const platform::WindowHandle _owner;
};

// The naming of a lesson after its recording ("微课命名"): the proposed
// name in an edit of at most 50 characters, save, save and open, cancel.
// A name is sent to the owner with 3027 (wParam: the name, a std::string
// during the call; lParam 1 to open the course list), an empty name when
// the teacher declines to save; warnings show in the tip and keep the
// dialog open. The typed text arrives as WM_COPYDATA (UTF-8).
class RenameUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kShow = 3025;
    static constexpr platform::MessageId kShake = 3026;
    static constexpr platform::MessageId kNamed = 3027;  // to the owner; from it with wParam 1: hide
    static constexpr platform::TimerId kShakeTimer = 11025;
    static constexpr std::size_t kMaxNameCharacters = 50;

    RenameUIWnd(platform::WindowHandle owner, int dpi);

    // Any thread: "%2B" becomes "+".
    void SetCourseName(const std::string& name);

protected:
    std::string windowClassName() const override { return "RenameUIWnd"; }
    std::string skinFile() const override { return _dpi < 192 ? "rename.xml" : "rename@2x.xml"; }
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Warn(const std::string& text);
    void Answer(const std::string& name, int open);
    void Decline();
    void Shake();
    void ShakeStep();

    const platform::WindowHandle _owner;
    const int _dpi;
    std::unique_ptr<TipUIWnd> _tip;
    mutable std::mutex _nameMutex;
    std::string _proposedName;  // guarded by _nameMutex
    int _shakeDirection = 0;
    int _shakeTicks = 0;
};
