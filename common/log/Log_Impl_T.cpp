#include "common/log/Log_Impl_T.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "common/log/LogBlocks.h"
#include "common/log/LogClock.h"
#include "common/log/LogDebugOutput.h"
#include "common/log/LogFormat.h"
#include "common/log/LogLockHeld.h"
#include "common/log/LogPath.h"
#include "common/log/LogPrefixes.h"
#include "common/log/LogRotation.h"
#include "common/log/LogText.h"
#include "common/log/Log_IO_FILE.h"
#include "common/log/Log_Win32_Process_Mutex.h"
#include "common/runtime/TextConversion.h"

namespace {

constexpr int kMessageBoxOk = 1;

bool EndsLine(char c) { return c == '\n' || c == '\r'; }

void WriteStdout(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The "message box": there is no screen, so what it would show goes to the
// debug sink; it is answered with OK.
int MessageBox(const std::string& text, const char* caption, int level) {
    log_debugger_write(std::string("[MessageBox \"") + caption + "\" " +
                       (level == LOG_LEVEL_ERR ? "error" : "information") + "] " + text +
                       (text.empty() || !EndsLine(text.back()) ? "\n" : ""));
    return kMessageBoxOk;
}

}  // namespace

Log_Impl_T::Log_Impl_T() : _cfg("qorv.log", "Running Information", 0) {}

Log_Impl_T::~Log_Impl_T() { close(); }

int Log_Impl_T::open(const Log_Cfg_T* cfg, Log_IO* io, int mode) {
    close();
    if (io != nullptr && io->get_cfg() != nullptr) {
        _cfg.assign_cfg(io->get_cfg());
    }
    if (cfg != nullptr) {
        _cfg.assign(*cfg);
    }

    if (_cfg.start_time() == 0) {
        std::int64_t now = LogClock::now();
        std::uint32_t tick = LogClock::tick();
        if (cfg != nullptr && cfg->sync_start()) {
            const std::int64_t first = now;
            while (now == first) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                now = LogClock::now();
            }
            tick = LogClock::tick();
        }
        _cfg.set_start_time(now);
        _cfg.set_start_tick(tick);
    }

    const std::string locale = _cfg.locale();
    if (locale == "empty") {
        std::setlocale(LC_ALL, "");
    } else if (locale == ".ACP") {
        // The "ANSI code page" is UTF-8 on this platform.
        std::setlocale(LC_ALL, "C.UTF-8");
    } else if (!locale.empty() && locale != "null" && locale != "skip") {
        std::setlocale(LC_ALL, locale.c_str());
    }

    if (io != nullptr && io->get_lock() != nullptr) {
        _mutex = io->get_lock();
    } else {
        std::string title = _cfg.title();
        std::replace(title.begin(), title.end(), ' ', '_');
        const std::string name = "qorv_Logger_Mutex_" + title;
        _own_mutex = std::make_unique<Log_Win32_Process_Mutex>(name.c_str(), false);
        if (const int error = _own_mutex->open(name.c_str()); error != 0) {
            std::printf("Log_Impl_T::open open lock name %s failed, error = %d.\n", name.c_str(), error);
        }
        _mutex = _own_mutex.get();
    }

    if (_cfg.output() & LOG_OUT_FILE) {
        LogLockHeld held(_mutex);
        if (io != nullptr) {
            _io = io;
        } else {
            _own_io = std::make_unique<Log_IO_FILE>();
            _io = _own_io.get();
            _io->set_lock(_mutex);
            char dir[262];
            path_dir_part(dir, _cfg.file(), '/');
            if (dir[0] != '\0') {
                make_dirs(dir, false, true);
            }
            if (const int error = _io->open(_cfg.file(), _mutex, _cfg.mode(), mode); error != 0) {
                return error;
            }
            if (_cfg.head()) {
                write_head(true);
            }
            _io->set_cfg(&_cfg);
        }
        _writer.watch_exit();
    }
    // Output bit 2 writes to the process's standard output; there is no
    // console to allocate.
    return 0;
}

int Log_Impl_T::close() {
    _writer.stop();
    if (_io != nullptr && _own_io) {
        LogLockHeld held(_mutex);
        if (_cfg.head()) {
            write_tail(true);
        }
        _own_io->close();
        _own_io.reset();
        _io = nullptr;
    }
    if (_own_mutex) {
        _own_mutex->close();
        _own_mutex.reset();
        _mutex = nullptr;
    }
    return 0;
}

int Log_Impl_T::lock(int timeout_ms) { return _mutex != nullptr ? _mutex->acquire(timeout_ms) : -1; }

int Log_Impl_T::unlock() { return _mutex != nullptr ? _mutex->release() : -1; }

int Log_Impl_T::log_msg_w(int level, const wchar_t* text) { return log_msg_i_w(nullptr, level, 0, text); }

int Log_Impl_T::log_msg(int level, const char* text) { return log_msg_i(nullptr, level, 0, text); }

int Log_Impl_T::log_msg_i(const char* subject, int level, int style, const char* text) {
    check_cfg();
    if (style == 0) {
        style = _cfg.style();
    }
    if (!LogFilter::takes(_cfg, level)) {
        return 0;
    }
    if (text == nullptr) {
        text = "";
    }
    if (!_cfg.passes_filter(text, subject)) {
        return 0;
    }
    thread_local std::string line;
    line.clear();
    log_append_prefixes(line, _cfg, level, style, subject != nullptr ? log_subject_prefix(subject) : std::string());
    if (!line.empty()) {
        line += ' ';
    }
    std::string_view body(text);
    line.append(body.substr(
        0, lumo::text::Utf8PrefixLength(body, kLogLineChars - 2 - std::min(line.size(), kLogLineChars - 2))));
    if ((style & LOG_STYLE_NEWLINE) && (line.empty() || !EndsLine(line.back()))) {
        line += '\n';
    }
    return emit(line, level, _cfg.title());
}

int Log_Impl_T::log_msg_i_w(const wchar_t* subject, int level, int style, const wchar_t* text) {
    check_cfg();
    if (style == 0) {
        style = _cfg.style();
    }
    if (!LogFilter::takes(_cfg, level)) {
        return 0;
    }
    std::string prefix;
    log_append_prefixes(prefix, _cfg, level, style,
                        subject != nullptr ? log_wide_subject_prefix(subject) : std::string());
    std::wstring line = to_wide(prefix.c_str());
    // The wide writer always separates prefixes and text by one blank.
    line += L' ';
    std::wstring_view body(text != nullptr ? text : L"");
    line.append(body.substr(0, kLogLineChars - 2 - std::min(line.size(), kLogLineChars - 2)));
    if ((style & LOG_STYLE_NEWLINE) && (line.empty() || (line.back() != L'\n' && line.back() != L'\r'))) {
        line += L'\n';
    }
    return emit(to_narrow(line.c_str()), level, "Logger");
}

int Log_Impl_T::emit(const std::string& line, int level, const char* caption) {
    const int output = _cfg.output();
    if ((output & LOG_OUT_FILE) && _io != nullptr) {
        // Errors and warnings are flushed after their line; the file has them at once.
        const bool at_once = (level & (LOG_LEVEL_CRT | LOG_LEVEL_ERR | LOG_LEVEL_WAN)) != 0 || _cfg.flush();
        if (_cfg.scramble_key() != 0) {
            std::string bytes(line.c_str(), line.size() + 1);
            scramble(bytes.data(), static_cast<int>(bytes.size()));
            _writer.add(bytes, line.size(), at_once);
        } else {
            // Wide and narrow lines both reach the file as UTF-8.
            _writer.add(line, line.size(), at_once);
        }
    }
    if ((output & LOG_OUT_CONSOLE) && (level & _cfg.console_level())) {
        WriteStdout(line);
    }
    if (output & LOG_OUT_DEBUGGER) {
        log_debugger_write(line);
    }
    if (output & LOG_OUT_MSGBOX) {
        return MessageBox(line, caption, level);
    }
    return 0;
}

int Log_Impl_T::log_raw(const void* data, unsigned size) {
    // After the lines that wait, as they came first.
    _writer.drain();
    LogLockHeld held(_mutex);
    if (_io == nullptr) {
        return -1;
    }
    if (_cfg.scramble_key() == 0) {
        return _io->write(data, static_cast<int>(size));
    }
    std::string copy(static_cast<const char*>(data), size);
    scramble(copy.data(), static_cast<int>(size));
    return _io->write(copy.data(), static_cast<int>(size));
}

void Log_Impl_T::log_separator(char ch) {
    if (_io == nullptr || _io->handle() == nullptr) {
        return;
    }
    _writer.drain();
    LogLockHeld held(_mutex);
    _io->puts((std::string(80, ch) + "\n").c_str());
    _io->flush();
}

const char* Log_Impl_T::format_hex(unsigned value, char* buf, int len) {
    if (buf != nullptr && len > 8) {
        std::snprintf(buf, static_cast<std::size_t>(len), "%8x", value);
    }
    return buf;
}

const char* Log_Impl_T::level_name(int level) { return log_level_name(level); }

int Log_Impl_T::scramble(char* buf, int len) {
    if (const int key = _cfg.scramble_key() & 0xFF; key != 0) {
        for (int i = 0; i < len; ++i) {
            buf[i] = static_cast<char>(buf[i] ^ key);
        }
    }
    return len;
}

bool Log_Impl_T::accept_msg(int) { return true; }

bool Log_Impl_T::subject_enabled(int subject) {
    if (subject >= 32) {
        return true;
    }
    return subject >= 0 && ((static_cast<unsigned>(_cfg.subjects()) >> subject) & 1u) != 0;
}

int Log_Impl_T::write_head(bool created) { return log_write_head(_io, _cfg, created); }

int Log_Impl_T::write_tail(bool end) { return log_write_tail(_io, _cfg, end); }

int Log_Impl_T::backup() { return log_rotate(_io, _cfg); }

const char* Log_Impl_T::time_str(char* buf, bool file_form, bool short_form) {
    return log_time_text(_cfg, buf, file_form, short_form);
}

int Log_Impl_T::check_cfg() {
    _filter.refresh(_cfg, _mutex);
    return 0;
}

void Log_Impl_T::flush() {
    _writer.flush();
    // The own file output has every write in the file already; an output
    // given to open may keep what it was given.
    if (!_own_io && _io != nullptr) {
        LogLockHeld held(_mutex);
        _io->flush();
    }
}

bool Log_Impl_T::takes(int level) {
    check_cfg();
    return LogFilter::takes(_cfg, level);
}

void Log_Impl_T::write_level(int level, bool flush_after, const char* format, va_list args) {
    // The configuration is brought up to date before the mask is tested, so
    // that a reload enabling this level does not write an empty line.
    check_cfg();
    if (_cfg.output() == 0) {
        return;
    }
    log_msg_i(nullptr, level, 0, (level & _cfg.level()) ? log_format(format, args) : "");
    if (flush_after) {
        flush();
    }
}

void Log_Impl_T::write_level_w(int level, bool flush_after, const wchar_t* format, va_list args) {
    check_cfg();
    if (_cfg.output() == 0) {
        return;
    }
    const std::wstring text = (level & _cfg.level()) ? log_format_wide(format, args) : std::wstring();
    log_msg_i_w(nullptr, level, 0, text.c_str());
    if (flush_after) {
        flush();
    }
}

#define LOG_LEVEL_CALL(name, level, flush_after, Char, writer) \
    void Log_Impl_T::name(const Char* format, ...) {           \
        va_list args;                                          \
        va_start(args, format);                                \
        writer(level, flush_after, format, args);              \
        va_end(args);                                          \
    }

LOG_LEVEL_CALL(log_error, LOG_LEVEL_ERR, true, char, write_level)
LOG_LEVEL_CALL(log_warn, LOG_LEVEL_WAN, true, char, write_level)
LOG_LEVEL_CALL(log_info, LOG_LEVEL_INF, false, char, write_level)
LOG_LEVEL_CALL(log_verbose, LOG_LEVEL_VBS, false, char, write_level)
LOG_LEVEL_CALL(log_debug, LOG_LEVEL_DBG, false, char, write_level)
LOG_LEVEL_CALL(log_error_w, LOG_LEVEL_ERR, true, wchar_t, write_level_w)
LOG_LEVEL_CALL(log_warn_w, LOG_LEVEL_WAN, true, wchar_t, write_level_w)
LOG_LEVEL_CALL(log_info_w, LOG_LEVEL_INF, false, wchar_t, write_level_w)
LOG_LEVEL_CALL(log_verbose_w, LOG_LEVEL_VBS, false, wchar_t, write_level_w)
LOG_LEVEL_CALL(log_debug_w, LOG_LEVEL_DBG, false, wchar_t, write_level_w)
