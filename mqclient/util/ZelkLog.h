#pragma once

#include <string>

#include <boost/format.hpp>

namespace ZELK {

// Levels of the library's log lines.
enum ZelkLogLevel {
    ZLOG_ERROR = 2,
    ZLOG_WARN = 4,
    ZLOG_INFO = 8,
    ZLOG_DEBUG = 32,
};

// The module prefix of the library's lines.
inline constexpr const char* kZelkLogModule = "zelk_client<<<<";

// One line through the process's module logger (empty subject: the module
// prefix is put in front). Never throws.
void zelkLog(int level, const std::string& text);
// One line to the debugger output only.
void zelkDebugOutput(const std::string& text);
// Whether a line of that level would be written anywhere: lines on the hot
// path (one per frame) are only built when it is.
bool zelkLogEnabled(int level);

// Fills a "%1% ... %2%" line.
template <typename... Args>
std::string zelkFormat(const char* pattern, const Args&... args) {
    boost::format format(pattern);
    format.exceptions(boost::io::no_error_bits);
    (format % ... % args);
    return format.str();
}

}  // namespace ZELK
