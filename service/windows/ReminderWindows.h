#pragma once

#include <atomic>
#include <string>

#include "platform/ui/UIWindow.h"

// The windows through which the main window's checks reach the teacher:
// each message becomes one "strongRemind" to the web-page client, which
// shows it. The recording and sound reminders stay hidden; closing a window
// only hides it.

// The cache drive runs low: 1626 with the free megabytes in wParam. Besides
// the reminder, the window shows the free space above the task bar for six
// seconds (timer 1625), without taking the focus.
class DiskSpaceUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kFreeSpaceLow = 1626;
    static constexpr platform::TimerId kShownTimer = 1625;

    explicit DiskSpaceUIWnd(int value);

    int LastFreeMegabytes() const { return _freeMegabytes; }

protected:
    std::string windowClassName() const override { return "diskspaceUIWnd"; }
    std::string skinFile() const override { return "diskspace.xml"; }
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void ShowFreeSpace(int megabytes);
    // Empties and hides the text, hides the window and stops its timer.
    void Dismiss();

    const int _value;  // kept as given
    std::atomic<int> _freeMegabytes{0};
    platform::ui::Control* _text = nullptr;
    int _ticks = 0;
};

// The recording's reminders: 1263 with the kind 1-5, 4025 (the microphone
// is back).
class RecordMsgTipWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kRecordRemind = 1263;
    static constexpr platform::MessageId kMicConnected = 4025;

    explicit RecordMsgTipWnd(platform::WindowHandle owner);

protected:
    std::string windowClassName() const override { return "RecordExceptionTipWnd"; }
    std::string skinFile() const override { return "RecordExceptionTipWnd.xml"; }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    int _lastKind = 0;
};

// The sound reminders: 6034 with 6035 (no sound), 6036 (too little), 6040
// (not the classroom microphone). The teacher's answer goes to the owner:
// 6037 "no more reminders" (btn_nogive), 6038 "go on" (btn_close); either
// resumes a recording that the reminder paused.
class SoundCheckUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kSoundRemind = 6034;
    static constexpr platform::MessageId kStopWarnings = 6037;
    static constexpr platform::MessageId kGoOn = 6038;

    explicit SoundCheckUIWnd(platform::WindowHandle owner);

protected:
    std::string windowClassName() const override { return "SoundCheckUIWnd"; }
    std::string skinFile() const override { return "SoundChek.xml"; }
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    int _lastKind = 0;
};
