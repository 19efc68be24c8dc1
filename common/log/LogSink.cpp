#include "common/log/LogSink.h"

#include "common/log/LogFront.h"
#include "common/log/LogModule.h"
#include "common/log/LogStreamWrite.h"
#include "platform/WorkerThreads.h"

namespace {

// The module logger's verdict on a level; without an open logger the
// following handlers still echo, so everything counts.
bool ModuleLogTakes(int level) {
    const LogInstanceUse use;
    Log_Impl_T* logger = use.get();
    return logger == nullptr || logger->takes(level);
}

void LogWorkerFailure(const std::string& text) { Log::Error(text); }

}  // namespace

LogSink* LogSink::Instance() {
    static LogSink sink;
    return &sink;
}

void LogSink::SetWideHandler(WideHandler handler) {
    Instance()->_wide_handler.store(handler, std::memory_order_release);
}

void LogSink::SetNarrowHandler(NarrowHandler handler) {
    Instance()->_narrow_handler.store(handler, std::memory_order_release);
    // A program with a log reports its threads' failures there.
    platform::WorkerThreads::SetFailureReport(&LogWorkerFailure);
}

void LogSink::FollowModuleLog(NarrowHandler handler) {
    LogSink* sink = Instance();
    for (auto& slot : sink->_followers) {
        NarrowHandler empty = nullptr;
        if (slot.load() == handler || slot.compare_exchange_strong(empty, handler)) {
            return;
        }
    }
}

bool LogSink::Follows(NarrowHandler handler) const {
    if (handler == &log_stream_write) {
        return true;
    }
    for (const auto& slot : _followers) {
        if (slot.load(std::memory_order_acquire) == handler) {
            return true;
        }
    }
    return false;
}

bool LogSink::TakesNarrow(int level) const {
    const NarrowHandler handler = narrowHandler();
    return handler != nullptr && (!Follows(handler) || ModuleLogTakes(level));
}

bool LogSink::TakesWide(int level) const {
    const WideHandler handler = wideHandler();
    return handler != nullptr && (handler != &log_stream_write_w || ModuleLogTakes(level));
}
