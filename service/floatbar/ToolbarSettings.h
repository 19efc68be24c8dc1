#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// What the main window and its dispatcher tell the toolbar from their
// threads: single values, stored as they come and read by the toolbar on
// its UI thread. The toolbar's own clicks change some of them too.
class ToolbarSettings {
public:
    bool NoCaption() const { return _noCaption; }
    void SetNoCaption(bool noCaption) { _noCaption = noCaption; }
    void ToggleNoCaption() { _noCaption = !_noCaption; }

    // 1: area recording, 0: the whole screen.
    int AreaMode() const { return _areaMode; }
    void SetAreaMode(int mode) { _areaMode = mode; }

    // The audio source: 0 microphone, 1 both, 2 the computer's sound.
    int RemixType() const { return _remixType; }
    void SetRemixType(int type) { _remixType = type; }

    bool HasCamera() const { return _hasCamera != 0; }
    void SetHasCamera(bool present) { _hasCamera = present ? 1 : 0; }

    // "pptTop" of the web-page client.
    int PptTop() const { return _pptTop; }
    void SetPptTop(int top) { _pptTop = top; }

    std::string UserId() const;
    void SetUserId(const std::string& userId);

    // The web page's record time, kept until the toolbar takes it once.
    void SetClientTiming(int seconds);
    std::optional<int> TakeClientTiming();

private:
    std::atomic<bool> _noCaption{false};
    std::atomic<int> _areaMode{0};
    std::atomic<int> _remixType{0};
    std::atomic<int> _hasCamera{0};
    std::atomic<int> _pptTop{1};
    mutable std::mutex _userMutex;
    std::string _userId;  // guarded by _userMutex
    std::mutex _timingMutex;
    std::optional<int> _clientTiming;  // guarded by _timingMutex
};
