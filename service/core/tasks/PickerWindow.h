#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/window/Window.h"

// A folder or file picker: a modal window owned by a window of the web-page
// client. The chosen path comes as the text of a WM_COPYDATA and ends the
// picker; WM_CLOSE is a cancel.
class PickerWindow : public platform::Window {
public:
    struct Settings {
        std::string title;                     // "浏览文件夹" or "文件选择"
        std::vector<std::string> ownerTitles;  // the first that exists owns the picker
        std::string instruction;               // the folder browser's text
        std::string filter;                    // a file picker's filter: description
        std::string pattern;                   // ... and patterns
    };

    explicit PickerWindow(Settings settings);

    // Shows the picker on the calling thread until it is answered or
    // closed; the text it was given, "" when it was closed without one, or
    // at once when `stop` is set.
    std::string Run(const std::atomic<bool>* stop);

    // Closes (WM_CLOSE) every picker whose Run was given `stop`; pickers
    // given it afterwards do not open.
    static void CloseAll(const std::atomic<bool>* stop);

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

private:
    Settings _settings;
    std::string _ownerTitle;  // the owner found, "" for none
    std::string _chosen;      // on the picker's thread only
};
