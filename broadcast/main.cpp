// Castrel, the broadcast service: keeps the record of the lesson recorded on
// this computer as its pipe's commands tell, serves it to classroom clients
// over TCP and broadcasts its status over UDP.
#include <csignal>
#include <exception>
#include <memory>
#include <system_error>

#include "broadcast/CastrelSettings.h"
#include "broadcast/ClassroomServer.h"
#include "broadcast/CommandPipe.h"
#include "broadcast/CourseRecord.h"
#include "broadcast/StatusBroadcastThread.h"
#include "common/app/NarrowLogHandler.h"
#include "common/log/Log.h"
#include "platform/Module.h"
#include "platform/NamedMutex.h"
#include "platform/PipeServer.h"
#include "platform/TerminationSignals.h"

namespace {

// Every command of any writer fits whole; a longer one is cut (and said).
constexpr std::size_t kMaxPipeMessageBytes = 256 * 1024;

void OpenLog() {
    Log_Cfg_T cfg("./log/Castrel.log", "Marlune Logging File!", 0);
    log_open_cfg(&cfg);
    LogSink::SetWideHandler(log_stream_write_w);
    // Its standard output shows the info lines too, which its log leaves out
    // by default.
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandlerEchoingAll);
}

int Run() {
    platform::TerminationSignals::block({SIGTERM, SIGINT});
    // The name stays taken as long as this instance lives.
    const platform::NamedMutex instance("lumo_video_tool.exe");
    if (instance.alreadyExisted()) {
        return 0;
    }
    OpenLog();
    Log::Info("Castrel::Run");
    const CastrelSettings settings = ReadCastrelSettings(platform::Module::programDir() / "Velmaro.json");

    CourseRecord record;
    ClassroomServer server(record, ClassroomServer::DefaultWorkerCount(),
                           std::chrono::milliseconds(settings.clientTimeoutMs));
    record.SetNoticeSender([&server](const std::string& text) { server.SendToAllClients(text); });
    // Without the server Castrel goes on: its notices then reach nobody.
    server.Start(settings.bindAddress.empty() ? LookUpLocalAddress() : settings.bindAddress, settings.port);
    StatusBroadcastThread broadcast(record, {settings.broadcastAddress, settings.broadcastPort,
                                             std::chrono::milliseconds(settings.broadcastPeriodMs)});

    std::unique_ptr<platform::PipeServer> pipe;
    try {
        pipe = std::make_unique<platform::PipeServer>(
            std::string(kCommandPipeName), platform::PipeLimits{kMaxPipeMessageBytes}, platform::PipeMode::Message);
    } catch (const std::system_error& e) {
        Log::Error("the pipe ", kCommandPipeName, " cannot be created: ", e.what());
        return 1;
    }
    const platform::TerminationSignals termination({SIGTERM, SIGINT}, [&pipe](int signal) {
        Log::Warning("signal ", signal, ": Castrel ends");
        pipe->stop();
    });
    ServeCommandPipe(*pipe, record);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        Log::Error("Castrel ends: ", e.what());
        return 1;
    }
}
