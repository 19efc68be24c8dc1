#pragma once

#include <sstream>
#include <string>

#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"

// The gateway library's log lines, through the log front of its own logger
// ("log/Portaxe.log"): one call per line, its parts streamed one after the
// other. Tickets and tokens that a line carries (in envelopes and their args)
// are masked, so the line is built whole first — only when a handler takes it.
namespace Portaxe {

template <class... Parts>
void LogAt(Log::Level level, const Parts&... parts) {
    if (!LogSink::Instance()->TakesNarrow(static_cast<int>(level))) return;
    std::ostringstream text;
    (text << ... << parts);
    Log::Write(level, log_mask_secrets(text.str()));
}

template <class... Parts>
void LogInfo(const Parts&... parts) {
    LogAt(Log::Level::Info, parts...);
}
template <class... Parts>
void LogWarning(const Parts&... parts) {
    LogAt(Log::Level::Warning, parts...);
}
template <class... Parts>
void LogError(const Parts&... parts) {
    LogAt(Log::Level::Error, parts...);
}

}  // namespace Portaxe
