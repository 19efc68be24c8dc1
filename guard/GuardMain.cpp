#include "guard/GuardMain.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "common/app/ModulePath.h"
#include "common/app/NarrowLogHandler.h"
#include "common/app/PortChoice.h"
#include "common/app/PortPublication.h"
#include "common/log/Log.h"
#include "common/runtime/ThreadBase.h"
#include "common/runtime/UdpJsonMessage.h"
#include "common/runtime/UdpServerThread.h"
#include "guard/GuardLaunch.h"
#include "guard/GuardUdpHandler.h"
#include "guard/ProcessWatcher.h"
#include "platform/FirewallList.h"
#include "platform/NamedMutex.h"

namespace {

constexpr int kStartJoinResponseId = 1102;

void OpenLog() {
    Log_Cfg_T cfg("./log/Wardel.log", "Marlune Logging File!", 1);
    cfg.set_level(15);
    log_open_cfg(&cfg);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandler);
}

void AuthorizeFirewall() {
    std::string self;
    try {
        platform::FirewallList().add(lumo::app::GetModulePathA(self), "Wardel");
    } catch (const std::exception& e) {
        std::printf("WindowsFirewallAddApp failed: %s\n", e.what());
        std::fflush(stdout);
    }
}

// The watcher's period: 3000 ms, or LUMO_GUARD_WATCH_MS for tests that
// cannot wait that long.
int WatchPeriodMs() {
    const char* value = std::getenv("LUMO_GUARD_WATCH_MS");
    const int period = value != nullptr ? std::atoi(value) : 0;
    return period > 0 ? period : ProcessWatcher::kDefaultPeriodMs;
}

int Argument(int argc, char** argv, int index) { return index < argc ? std::atoi(argv[index]) : 0; }

}  // namespace

int GuardMain(int argc, char** argv) {
    // Held for the life of the process: the name exists while the first guard runs.
    static const platform::NamedMutex instance("Wardel.exe");
    if (instance.alreadyExisted()) {
        return 0;
    }
    OpenLog();
    Log::Info("Wardel::Run!");
    AuthorizeFirewall();

    lumo::app::LoadPortExclusions();
    // A port taken since the search (another program starting at once) moves the search on.
    static std::unique_ptr<UdpServerThread> server;
    const int guardPort = lumo::app::BindFreeUdpPort(lumo::app::kGuardFirstPort, [](int port) {
        auto bound = std::make_unique<UdpServerThread>(port, GuardUdpActionNames, g_guardUdpEvent);
        bound->Start();
        server = std::move(bound);
    });
    if (!server) Log::Info("no UDP port could be bound");
    lumo::app::WritePortValue("GUARDPORT", guardPort);
    Log::Info("守护进程端口号：", guardPort);
    Log::Info(argc);

    const std::shared_ptr<CacheComponent> table = CacheComponent::Instance();
    GuardUdpHandler::Context context;
    context.guardPort = guardPort;
    context.table = table;
    context.send = [](int port, const std::string& text) {
        if (!server) throw Poco::IllegalStateException("UDP server not running");
        server->SendFrom(port, text);
    };
    context.startWebClient = StartWebClient;
    static GuardUdpHandler handler(std::move(context));
    g_guardUdpEvent += Poco::delegate(&handler, &GuardUdpHandler::OnGuardUdpEvent);

    const int servicePort = Argument(argc, argv, 1);
    const int guarded = Argument(argc, argv, 2);
    ProcessRecord service;
    service.name = "Velmaro.exe";
    service.path = ModuleDirectory();
    service.port = servicePort;
    service.guarded = guarded != 0;
    table->Add(service);

    Poco::JSON::Object data;
    data.set("processname", "Wardel.exe");
    data.set("processpid", static_cast<int>(::getpid()));
    data.set("processport", guardPort);
    handler.Send(servicePort, "joinresponse", kStartJoinResponseId, data);
    handler.NotifyPortChange(service);
    Log::Info("<------主进程启动：Velmaro.exe端口号：", servicePort, "是否被守护：", guarded, "加入守护进程");
    Log::Info("------>向主进程发送joinresponse消息");

    static ThreadBase watcher(new ProcessWatcher(table, WatchPeriodMs(), LaunchElevated));
    watcher.Start();
    for (;;) {
        ::pause();
    }
}
