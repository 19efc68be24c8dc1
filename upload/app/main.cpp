// Sendrel, the upload tool: takes the lesson folders that the service hands
// over through its pipe into its upload engine, and keeps its UDP channel
// with the service and the guard. A start that cannot open the job store
// ends with 1; the engine's threads are joined when the pipe loop ends.
#include <Poco/Delegate.h>

#include <exception>
#include <memory>
#include <system_error>

#include "common/app/NarrowLogHandler.h"
#include "common/app/PortChoice.h"
#include "common/log/Log.h"
#include "common/runtime/UdpServerThread.h"
#include "platform/NamedMutex.h"
#include "upload/app/GuardLink.h"
#include "upload/app/PipeIntake.h"
#include "upload/app/ServicePortSender.h"
#include "upload/app/UploadConfig.h"
#include "upload/app/UploadPorts.h"
#include "upload/app/UploadUdpChannel.h"
#include "upload/engine/UploadListReport.h"
#include "upload/engine/fileupload.h"

namespace {

void OpenLog() {
    Log_Cfg_T cfg("./log/upload.log", "Marlune Logging File!", 0);
    cfg.set_level(15);
    log_open_cfg(&cfg);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandler);
}

int Run() {
    // The name exists exactly as long as the first instance lives.
    const platform::NamedMutex instance("Sendrel.exe");
    if (instance.alreadyExisted()) {
        return 0;
    }
    OpenLog();
    Log::Info("upload::Run!");

    const auto sender = std::make_shared<ServicePortSender>();
    fileupload::Setup setup;
    setup.uploadVideoAddress = UploadCfgVideoAddress();
    setup.apiBaseUrl = UploadCfgApiBaseUrl();
    setup.keys = UploadCfgSigningKeys();
    setup.clockAddress = UploadCfgClockAddress();
    setup.uploadConfig = [](const std::string& key) { return ReadUploadConfigString(key); };
    setup.send = sender;
    setup.procedure = std::make_shared<TaskProcedure>();
    const std::shared_ptr<fileupload> engine = fileupload::GetInstance(setup);
    if (!engine) {
        return 1;  // the job store cannot be opened (logged)
    }

    lumo::app::LoadPortExclusions();
    g_ownPort = lumo::app::FindFreeUdpPort(kFirstOwnPort);

    GuardLink guard;
    UploadUdpHandler handler(guard, *engine);
    UdpServerThread server(g_ownPort, UploadUdpActionNames, g_uploadUdpEvent);
    g_uploadUdpEvent += Poco::delegate(&handler, &UploadUdpHandler::OnUploadUdpEvent);
    try {
        server.Start();
    } catch (const std::exception& e) {
        Log::Error("UDP port ", g_ownPort.load(), " cannot be bound: ", e.what());
    }
    guard.JoinGuard();
    guard.StartRetryThread();
    SendGetUserId(*sender);

    try {
        PipeIntake pipe(*engine);
        pipe.Run();
    } catch (const std::system_error&) {
        // The pipe cannot be created: shut down.
    }
    engine->Stop();
    server.Stop();
    g_uploadUdpEvent -= Poco::delegate(&handler, &UploadUdpHandler::OnUploadUdpEvent);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        Log::Error("upload tool ends: ", e.what());
        return 1;
    }
}
