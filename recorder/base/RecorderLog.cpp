#include "recorder/base/RecorderLog.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>

#include "audio/capture/CaptureLog.h"
#include "recorder/base/PrivateRollingFileAppender.h"
#include "recorder/base/RecorderPaths.h"

namespace scrivo {
namespace {

void writeCaptureLine(lumo::audio::CaptureLogLevel level, const std::string& text) {
    switch (level) {
        case lumo::audio::CaptureLogLevel::Info:
            SCRIVO_INFO(text);
            break;
        case lumo::audio::CaptureLogLevel::Warn:
            SCRIVO_WARN(text);
            break;
        case lumo::audio::CaptureLogLevel::Error:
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

void routeCaptureLog() { lumo::audio::setCaptureLogSink(&writeCaptureLine); }

}  // namespace scrivo
