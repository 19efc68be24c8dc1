#include "service/mainframe/EnvironCheck.h"

#include <Poco/JSON/Object.h>

#include "common/app/CodePage.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Window.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/UsageCollector.h"
#include "service/windows/EnvironCheckWnd.h"

EnvironCheck::EnvironCheck(UsageCollector& usage, SessionState& session) : _usage(usage), _session(session) {}

EnvironCheck::~EnvironCheck() = default;

void EnvironCheck::Create(platform::WindowHandle mainWindow, int dpi) {
    try {
        _window = std::make_unique<EnvironCheckWnd>(mainWindow, dpi, EnvironCheckSettings::FromSettings());
        _handle = _window->handle();
    } catch (const std::exception& e) {
        Log::Error("the environment check window cannot be built: ", e.what());
    }
}

void EnvironCheck::Destroy() {
    _handle = 0;
    if (_window && _window->exists()) _window->destroy();
    _window.reset();
}

bool EnvironCheck::OnEnCheck(const UDPEventArgs&) {
    Open("10070001");
    return true;
}

void EnvironCheck::OnToolbarCommand() { Open("10070002"); }

void EnvironCheck::Hide() {
    if (_window) _window->show(false);
}

void EnvironCheck::Open(const char* eventId) {
    const platform::WindowHandle window = _handle;
    if (window == 0) return;
    _usage.Add({eventId, "1007", 1, _session.GetUserId(), ""});
    platform::Window::postMessage(window, EnvironCheckWnd::kShowCheck);
}

void EnvironCheck::SetDeviceState(int value, int kind) {
    const platform::WindowHandle window = _handle;
    if (window != 0) {
        platform::Window::postMessage(window, EnvironCheckWnd::kDeviceState, static_cast<platform::WParam>(kind),
                                      value);
    }
}

void EnvironCheck::SetBatteryLevel(int level) {
    const platform::WindowHandle window = _handle;
    if (window != 0) platform::Window::postMessage(window, EnvironCheckWnd::kBatteryLevel, 0, level);
}

bool EnvironCheck::OnTransTestResult(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (!data.has("result")) return true;
    const platform::WindowHandle window = _handle;
    if (window == 0) return true;
    const Poco::Dynamic::Var result = data.get("result");
    auto text = std::make_unique<std::string>(
        result.isEmpty() ? std::string() : lumo::app::Utf8ToAnsi(UrlDecode(result.convert<std::string>())));
    if (!platform::Window::postPayload(window, EnvironCheckWnd::kSpeechTestResult, text)) {
        Log::Warning("the speech test result did not reach the environment check window");
    }
    return true;
}
