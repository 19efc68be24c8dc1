// What happens when the library is loaded: its log opens beside the host
// program ("log/Portaxe.log"), and its one state is built.
#include "common/log/LogModule.h"
#include "common/log/LogSink.h"
#include "common/log/LogStreamWrite.h"
#include "gateway/GatewayLog.h"
#include "gateway/SdkApiHandler.h"
#include "platform/Module.h"

namespace {

struct PortaxeLibrary {
    PortaxeLibrary() {
        const std::string file = (platform::Module::programDir() / "log" / "Portaxe.log").string();
        Log_Cfg_T config(file.c_str(), "qorv.wyn.Toolbar Logging File!", 0);
        // Errors, warnings and information; no verbose or debug lines.
        config.set_level(15);
        log_open_cfg(&config);
        LogSink::SetWideHandler(log_stream_write_w);
        LogSink::SetNarrowHandler(log_stream_write);
        Portaxe::LogInfo("Portaxe::Loaded!");
        Portaxe::SdkApiHandler::getInstance();
    }
};

const PortaxeLibrary g_library;

}  // namespace
