#include "recorder/base/RecorderLog.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>

#include "audio/capture/CaptureLog.h"
#include "common/screen/ScreenLog.h"
#include "recorder/base/PrivateRollingFileAppender.h"
#include "recorder/base/RecorderPaths.h"

namespace scrivo {
namespace {

// The shared sound capture and screen grab log at three levels of the same names.
template <class Level>
void writeSharedLine(Level level, const std::string& text) {
    switch (level) {
        case Level::Info:
            SCRIVO_INFO(text);
            break;
        case Level::Warn:
            SCRIVO_WARN(text);
            break;
        case Level::Error:
            SCRIVO_ERROR(text);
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
    lumo::audio::setCaptureLogSink(&writeSharedLine<lumo::audio::CaptureLogLevel>);
    lumo::screen::setScreenLogSink(&writeSharedLine<lumo::screen::ScreenLogLevel>);
}

}  // namespace scrivo
