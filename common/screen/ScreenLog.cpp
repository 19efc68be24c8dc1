#include "common/screen/ScreenLog.h"

#include <atomic>

namespace lumo::screen {
namespace {

constinit std::atomic<ScreenLogSink> sink{nullptr};

}  // namespace

void setScreenLogSink(ScreenLogSink newSink) { sink = newSink; }

bool hasScreenLogSink() { return sink.load() != nullptr; }

void writeScreenLog(ScreenLogLevel level, const std::string& text) {
    if (const ScreenLogSink current = sink.load()) {
        current(level, text);
    }
}

}  // namespace lumo::screen
