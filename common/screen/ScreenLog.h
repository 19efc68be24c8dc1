#pragma once

#include <sstream>
#include <string>

namespace lumo::screen {

enum class ScreenLogLevel { Info, Warn, Error };

// Where the screen grab's lines go. Each module that links it (the recorder, the area
// picker) has its own log and routes the lines there; until it does, they are dropped.
using ScreenLogSink = void (*)(ScreenLogLevel level, const std::string& text);

void setScreenLogSink(ScreenLogSink sink);
bool hasScreenLogSink();
void writeScreenLog(ScreenLogLevel level, const std::string& text);

}  // namespace lumo::screen

// The text is built only when a sink takes it.
#define LUMO_SCREEN_LOG(level, msg)                                                                      \
    do {                                                                                                 \
        if (::lumo::screen::hasScreenLogSink()) {                                                        \
            std::ostringstream screenLogText_;                                                           \
            screenLogText_ << msg;                                                                       \
            ::lumo::screen::writeScreenLog(::lumo::screen::ScreenLogLevel::level, screenLogText_.str()); \
        }                                                                                                \
    } while (false)
#define SCREEN_INFO(msg) LUMO_SCREEN_LOG(Info, msg)
#define SCREEN_WARN(msg) LUMO_SCREEN_LOG(Warn, msg)
#define SCREEN_ERROR(msg) LUMO_SCREEN_LOG(Error, msg)
