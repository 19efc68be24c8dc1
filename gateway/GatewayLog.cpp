#include "gateway/GatewayLog.h"

#include "common/log/LogLine.h"
#include "common/log/LogSecrets.h"

namespace Portaxe {
namespace {

void Write(int level, const std::string& text) {
    LogLine(LogSink::Instance(), level).GetStream() << log_mask_secrets(text);
}

}  // namespace

void LogInfo(const std::string& text) { Write(8, text); }
void LogWarning(const std::string& text) { Write(4, text); }
void LogError(const std::string& text) { Write(2, text); }

}  // namespace Portaxe
