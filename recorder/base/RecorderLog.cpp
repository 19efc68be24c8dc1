#include "recorder/base/RecorderLog.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>

#include "common/log/LogLevels.h"
#include "common/log/LogSink.h"
#include "common/screen/ScreenLog.h"
#include "recorder/base/PrivateRollingFileAppender.h"
#include "recorder/base/RecorderPaths.h"

namespace scrivo {
namespace {

// The screen grab's lines at three levels of the same names.
void writeScreenLine(lumo::screen::ScreenLogLevel level, const std::string& text) {
    switch (level) {
        case lumo::screen::ScreenLogLevel::Info:
            SCRIVO_INFO(text);
            break;
        case lumo::screen::ScreenLogLevel::Warn:
            SCRIVO_WARN(text);
            break;
        case lumo::screen::ScreenLogLevel::Error:
            SCRIVO_ERROR(text);
            break;
    }
}

// The sound capture's lines (the module's log statements, each ending in a
// line break the layout adds again) at the levels of the same names.
void writeModuleLine(int level, std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    switch (level) {
        case LOG_LEVEL_ERR:
            SCRIVO_ERROR(text);
            break;
        case LOG_LEVEL_WAN:
            SCRIVO_WARN(text);
            break;
        default:
            SCRIVO_INFO(text);
            break;
    }
}

constexpr const char* kLoggerName = "test.subtestof_filelog";

// The file appender's code lies in this library, its logger in log4cplus, which can
// outlive the library (a host unloads it): the appender leaves the logger first.
struct RecorderAppender {
    ~RecorderAppender() {
        if (appender) {
            log4cplus::Logger::getInstance(kLoggerName).removeAppender(appender);
        }
    }
    log4cplus::SharedAppenderPtr appender;
} g_recorderAppender;

}  // namespace

log4cplus::Logger& getRecorderLogger() {
    static std::once_flag once;
    static log4cplus::Logger logger;
    std::call_once(once, [] {
        log4cplus::initialize();
        const std::string path = (hostProgramFolder() / "log" / "record.log").string();
        log4cplus::SharedAppenderPtr appender(new PrivateRollingFileAppender(path, 10 * 1024 * 1024, 10));
        appender->setName("file log test");
        appender->setLayout(std::make_unique<log4cplus::PatternLayout>("|%D:%d{%Q}|%p|%t| %m%n"));
        logger = log4cplus::Logger::getInstance(kLoggerName);
        logger.addAppender(appender);
        g_recorderAppender.appender = appender;
        logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    });
    return logger;
}

void routeCaptureLog() {
    LogSink::SetNarrowHandler(&writeModuleLine);
    lumo::screen::setScreenLogSink(&writeScreenLine);
}

}  // namespace scrivo
