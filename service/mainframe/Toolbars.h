#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"
#include "service/floatbar/LessonMenu.h"

class FloatUIWnd;
class UploadFloatEventArgs;

// The floating record toolbar as the main window and its parts reach it:
// the one toolbar of the start-up DPI, created by InitApp and closed by the
// shutdown steps; the dispatcher's "float" command; what the log-in, the
// log-out, a recording, the heartbeat and the update tell the toolbar; and
// the names that the toolbar and the menus send the main window (1145).
//
// Every call skips a toolbar that is not there or whose window is gone.
// Creation and OnMenuItem run on the UI thread; the rest on any thread:
// they post to the toolbar or store single values in it.
class Toolbars {
public:
    // What OnMenuItem does through the main window.
    struct MenuActions {
        std::function<void(int remixType)> setRemixType;  // the next recording's audio mix
        std::function<void(int id)> clientCommand;        // OnClientCommand
    };

    Toolbars();
    ~Toolbars();
    Toolbars(const Toolbars&) = delete;
    Toolbars& operator=(const Toolbars&) = delete;

    // The toolbar of `dpi`, owned by the window `owner`, hidden: FloatUIWnd
    // below 96 and above 144 dpi; the 150 % toolbar serves 96 to 144. Its
    // context menu asks `isRecording`.
    void Create(platform::WindowHandle owner, int dpi, std::function<bool()> isRecording = {});
    // Closes the toolbar's window.
    void Close();

    // "float": shows or hides the ball in a state, on a monitor; with
    // "isPptFocus" true, first `focusSlideShow` (the slide show gets the
    // foreground back).
    bool OnFloat(const UDPEventArgs& args, const std::function<void()>& focusSlideShow = {});

    // Message 1250 with its own record.
    void PostDisplayState(bool show, int type, int value);
    // A user logged in: the name (at most 63 bytes of it, whole characters)
    // to show (1252), then the id.
    void ShowUser(const std::string& userId, const std::string& userName);
    void SetUserId(const std::string& userId);
    void SetRemixType(int type);
    void SetAreaType(int mode);
    void SetTranslateType(bool noCaption);
    // The toolbar's ball is shown.
    bool IsBallShown() const;
    void SetHasCamera(bool present);
    // Message 1264: the web-page client's camera picture is on or off.
    void PostCamera(bool on);
    // Message 6039: the key of a recording hot key (1 start and stop, 0
    // pause and resume) for the buttons' tips.
    void PostHotKeyTip(int which, const std::string& key);
    // Whether the toolbar hands the focus back to the slide show ("pptTop").
    void SetPptTop(int top);
    // Message 3030; false when there is no toolbar to tell.
    enum RecordEvent { kRecordStarted = 0, kRecordPaused = 1, kRecordResumed = 2, kRecordStopped = 3 };
    bool PostRecordEvent(RecordEvent event);
    // The web page's record time, compared with the toolbar's own.
    void SetRecordTiming(int seconds);
    // Message 1246: the upload list's overall percent and state bits (the
    // main window hands on the list's 1235 unchanged).
    void PostUploadProgress(platform::WParam percent, platform::LParam bits);
    // Message 6025: stops the keep-on-top timer, or runs it every 100 ms.
    void PostKeepOnTop(bool stop);

    // Message 1145: a name from the toolbar or a menu.
    void OnMenuItem(const std::string& name, const MenuActions& actions);

    // The upload list's counts for the menus; without it every count is 0.
    void SetUploadCounts(std::function<UploadCounts()> counts);
    UploadCounts GetUploadCounts() const;
    // The toolbar's caption and area modes, for the tray menu; false when
    // there is no toolbar.
    bool GetModes(bool& noCaption, bool& areaMode) const;
    // The upload list's event: the toolbar's upload state (its thread).
    void OnUploadFloat(const void* sender, UploadFloatEventArgs& args);

private:
    // The toolbar when its window exists.
    FloatUIWnd* Live() const;
    void Post(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) const;

    std::function<UploadCounts()> _uploadCounts;  // set before the toolbar exists
    std::unique_ptr<FloatUIWnd> _owned;
    std::atomic<FloatUIWnd*> _toolbar{nullptr};
};
