#include "common/app/NarrowLogHandler.h"

#include <iostream>
#include <utility>

#include "common/log/LogSink.h"
#include "common/log/LogStreamWrite.h"

namespace lumo::app {

void NarrowLogHandler(int level, std::string text) {
    // Once the module logger is closed (late in shutdown) the text is only echoed.
    log_stream_write(level, text);
    std::cout << text;
}

void NarrowLogHandlerEchoingAll(int level, std::string text) { NarrowLogHandler(level, std::move(text)); }

namespace {

// Installed by the programs' start-up, which also opens the module logger:
// a statement that logger does not take is not built for this handler.
const bool g_followsModuleLog = (LogSink::FollowModuleLog(NarrowLogHandler), true);

}  // namespace

}  // namespace lumo::app
