#pragma once

#include "platform/window/Window.h"
#include "tools/record/RecorderCommands.h"

namespace record {

// The host's hidden window, titled "Scrivo", through which the service commands the
// recorder: each WM_COPYDATA text is one command, answered by the handler's result.
// WM_CLOSE finishes a running recording and ends the window.
class RecorderHost : public platform::Window {
public:
    static constexpr const char* kClassName = "RecordHost";
    static constexpr const char* kTitle = "Scrivo";

    explicit RecorderHost(RecorderCommands& commands) : commands_(commands) {}

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    RecorderCommands& commands_;
};

}  // namespace record
