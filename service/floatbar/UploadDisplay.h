#pragma once

#include <json/value.h>

#include <atomic>
#include <string>

#include "platform/window/Messages.h"
#include "service/floatbar/ToolbarControls.h"

// The toolbar's upload display: the progress bars and rings on the panel
// and the ball (message 1246), the ball's tooltip while an upload runs, and
// the "uploadStatus" report to the web page. The display runs on the UI
// thread; SetUploadStatus comes from the upload list's thread too.
class UploadDisplay {
public:
    explicit UploadDisplay(const ToolbarControls& controls) : _controls(controls) {}

    // The upload list's state: an upload runs unless the value is 100 or
    // -100. A change is reported to the web page ("uploadStatus") once.
    void SetUploadStatus(int value, const std::string& userId);

    // Message 1246 on a toolbar whose `height` is its window's: percent, and
    // the state bits. True when the indicators are to hide a moment later
    // (all uploads ended).
    bool OnProgress(platform::WParam percent, platform::LParam bits, int height, int ballHeight);
    // The ball's tooltip while an upload runs; otherwise the rings hide and
    // the web page hears that nothing uploads.
    void OnTipTimer();
    void HideIndicators();
    // The ring and bar of an opened or folded toolbar at the last percent.
    void ShowPercent(const char* ring, const char* progress);

    // No upload runs (the ring stays hidden meanwhile).
    bool Paused() const { return _paused; }
    int Percent() const { return _percent; }

    void Describe(Json::Value& bar) const;

private:
    const ToolbarControls& _controls;
    bool _paused = true;
    int _percent = 0;
    std::atomic<int> _value{50};
    std::atomic<bool> _uploadingReported{false};
};
