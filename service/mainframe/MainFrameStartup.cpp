// The main window's start-up and shutdown steps.
#include <chrono>
#include <thread>

#include <Poco/Delegate.h>

#include "common/log/LogLine.h"
#include "service/core/Monitors.h"
#include "service/core/ProcessHelpers.h"
#include "service/core/ServiceConfig.h"
#include "service/core/WebUIProcess.h"
#include "service/mainframe/EventHub.h"
#include "service/mainframe/MainFrameUIWnd.h"

namespace {

constexpr platform::TimerId kDataFolderTimer = 1226;

void Info(const char* text) { LogLine(LogSink::Instance(), 8).GetStream() << text << std::endl; }

}  // namespace

void MainFrameUIWnd::InitWindow() {
    const auto monitors = EnumMonitors();
    if (!monitors.empty()) {
        const MonitorRect& first = monitors.front();
        centerIn({first.left, first.top, first.right - first.left, first.bottom - first.top});
    }
    InitApp();
    announceDataFolder = false;
    setTimer(kDataFolderTimer, 3000);
    Info("init windows over");
}

void MainFrameUIWnd::InitApp() {
    Info("InitApp id");
    startupThread = std::thread(&MainFrameUIWnd::StartupThread, this);
    checkHardware = GetUIConfigInt("isCheckHadrware") != 0;
    EventHub::Instance()->UdpEvent() += Poco::delegate(this, &MainFrameUIWnd::OnUDPEvent);
    ready = true;
}

void MainFrameUIWnd::StartupThread() {
    try {
        Info("init processID");
        // A recorder host left from an earlier run would hold the recorder.
        RunCommand("taskkill /f /im record.exe", true);
        while (!ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const std::exception& e) {
        LogLine(LogSink::Instance(), 2).GetStream() << "start-up thread: " << e.what() << std::endl;
    }
}

void MainFrameUIWnd::DoEventBeforeExit() {
    Info("m_NwReconnizer start");
    WebUIProcess::Instance().Stop();
    Info("m_NwReconnizer end");
    Info("DoEventBeforeExit end");
}
