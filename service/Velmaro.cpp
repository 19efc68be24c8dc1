// Velmaro, the background service: one instance per user, which hands over to
// the running one when started again; its UDP port found and published; the
// hidden main window's loop as its main loop until the window is destroyed.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "common/app/NarrowLogHandler.h"
#include "common/app/PortChoice.h"
#include "common/app/PortPublication.h"
#include "common/log/Log.h"
#include "common/log/LogFront.h"
#include "platform/NamedMutex.h"
#include "platform/TerminationSignals.h"
#include "platform/window/Window.h"
#include "service/core/DpiHelper.h"
#include "service/core/config/ServiceIniSettings.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/startup/Firewall.h"
#include "service/core/startup/StartupParams.h"
#include "service/core/startup/TestOptions.h"
#include "service/devices/CAudioDelay.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/messaging/LocalUdpServer.h"

using lumo::app::NarrowLogHandler;

namespace {

constexpr const char* kInstanceMutex = "Velmaro_C01B73DA-D806-498A-BF18-8C0B019F7158";
// Posted by a second instance to the running one's main window.
constexpr platform::MessageId kSecondInstanceMessage = 0x506;
// The signals that end the service in order.
constexpr auto kEndSignals = {SIGTERM, SIGINT, SIGHUP};

std::string WholeCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;
    return line;
}

// A second start: the running service's window hears of it and the guard
// is asked to restart the service, unless the start came from the "wyn"
// product or "obq". Writes no log and nothing to the registry.
void HandOver(const std::vector<std::string>& args) {
    const std::string line = WholeCommandLine(args);
    if (line.find("--pp=wyn") != std::string::npos || line.find("obq") != std::string::npos) {
        return;
    }
    const platform::WindowHandle running = platform::Window::findByClass("Velmaro");
    if (running == 0) {
        return;
    }
    platform::Window::postMessage(running, kSecondInstanceMessage, 0, 0);
    SendServiceRestartToGuard();
}

void CloseRecorderWindow() {
    if (const platform::WindowHandle recorder = platform::Window::findByTitle("Scrivo")) {
        platform::Window::postMessage(recorder, platform::WM_CLOSE, 0, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const TestOptions testOptions = TakeTestOptions(args);
    if (!testOptions.clockFile.empty()) RedirectClockToFile(testOptions.clockFile);
    platform::TerminationSignals::block(kEndSignals);

    // Held for the life of the process.
    std::unique_ptr<platform::NamedMutex> instance;
    try {
        instance = std::make_unique<platform::NamedMutex>(kInstanceMutex);
    } catch (const std::exception&) {
        return -1;
    }
    if (instance->alreadyExisted()) {
        HandOver(args);
        return 0;
    }

    const ServiceIniSettings settings(false);
    Log_Cfg_T logConfig("./log/qorv_Velmaro.log", "Marlune Logging File!", 0);
    logConfig.set_level(settings.GetLoggerSettings().Level);
    log_open_cfg(&logConfig);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(NarrowLogHandler);
    Log::Info(L"qorv_Velmaro::Run!");

    FirewallThreadBody();
    lumo::app::LoadPortExclusions();
    std::unique_ptr<LocalUdpServer> server;
    const int servicePort = lumo::app::BindFreeUdpPort(lumo::app::kServiceFirstPort, [&server](int port) {
        auto bound = std::make_unique<LocalUdpServer>(port);
        bound->Start();
        server = std::move(bound);
    });
    if (!server) Log::Error("no UDP port could be bound");
    lumo::app::WriteLumoPort(servicePort);
    ServicePort = servicePort;
    CloseRecorderWindow();
    // The captions make their audio round-trip source from the devices.
    CAudioDelay::RegisterWithFactory();
    const int systemDpi = DpiHelper::GetPrimaryMonitorDpi();
    Log::Info("current sys dpi ", systemDpi);

    auto params = std::make_unique<StartupParams>();
    if (ParseCommandLine(args, *params)) {
        ReadStartInfo(StartInfoPath(), *params);
    }
    params->servicePort = servicePort;
    params->testCrashTrigger = testOptions.crashTrigger;
    params->systemDpi = systemDpi;

    auto window = std::make_unique<MainFrameUIWnd>(*params);
    try {
        window->create(0, "Lumora");
    } catch (const std::exception& e) {
        Log::Error("the main window cannot be made: ", e.what());
    }
    if (window->exists()) {
        const platform::WindowHandle handle = window->handle();
        const platform::TerminationSignals signals(kEndSignals, [handle](int signal) {
            Log::Info("signal ", signal, ": the service ends");
            if (!platform::Window::postMessage(handle, MainFrameUIWnd::kEndServiceMessage)) {
                Log::Error("the main window cannot be told to end");
            }
        });
        window->showModal();
    }

    log_flush_close();
    // The receive thread runs the dispatcher on the window: it ends first.
    server.reset();
    window.reset();
    params.reset();
    return 0;
}
