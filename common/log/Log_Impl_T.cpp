#include "common/log/Log_Impl_T.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <set>
#include <thread>
#include <vector>

#include "common/log/LogClock.h"
#include "common/log/LogDebugOutput.h"
#include "common/log/LogModuleInfo.h"
#include "common/log/LogPath.h"
#include "common/log/LogText.h"
#include "common/log/Log_IO_FILE.h"
#include "common/log/Log_Win32_Process_Mutex.h"
#include "common/runtime/TextConversion.h"

namespace {

constexpr std::size_t kLineChars = 81920;
constexpr int kMessageBoxOk = 1;

const char* const kLevelNames[] = {"UNK", "CRT", "ERR", "WAN", "INF", "VBS", "DBG", "PRF", "TRC", "SPK"};

const char kRule[] = "=============================================================\n";

// The text of a printf-style call, cut to the line buffer at a character
// boundary: the thread's buffer, valid until its next call.
const char* Format(const char* format, va_list args) {
    // A few bytes beyond the limit show whether the cut splits a character.
    thread_local std::vector<char> buf(kLineChars + 4);
    va_list copy;
    va_copy(copy, args);
    int n = 0;
    if (std::strcmp(format, "%s") == 0) {
        // The handlers' one format: the text is copied as it is.
        const char* text = va_arg(copy, const char*);
        text = text != nullptr ? text : "(null)";
        n = static_cast<int>(::strnlen(text, buf.size() - 1));
        std::memcpy(buf.data(), text, static_cast<std::size_t>(n));
        buf[static_cast<std::size_t>(n)] = '\0';
    } else {
        n = std::vsnprintf(buf.data(), buf.size(), format, copy);
    }
    va_end(copy);
    if (n < 0) {
        return "";
    }
    const std::string_view text(buf.data(), std::min(static_cast<std::size_t>(n), buf.size() - 1));
    buf[lumo::text::Utf8PrefixLength(text, kLineChars - 1)] = '\0';
    return buf.data();
}

std::wstring FormatWide(const wchar_t* format, va_list args) {
    thread_local std::vector<wchar_t> buf(kLineChars);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(buf.data(), buf.size(), format, copy);
    va_end(copy);
    if (n >= 0) {
        return std::wstring(buf.data(), static_cast<std::size_t>(n));
    }
    // glibc reports a text longer than the buffer as an error: format it
    // whole in memory and cut it.
    wchar_t* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_wmemstream(&text, &size);
    if (out == nullptr) {
        return {};
    }
    va_copy(copy, args);
    const int m = std::vfwprintf(out, format, copy);
    va_end(copy);
    std::fclose(out);
    std::wstring result = m < 0 ? std::wstring() : std::wstring(text, std::min(size, kLineChars - 1));
    std::free(text);
    return result;
}

// "[%-8.8s]" without cutting a character in two.
std::string SubjectPrefix(const char* subject) {
    std::string_view text(subject);
    std::string cut(text.substr(0, lumo::text::Utf8PrefixLength(text, 8)));
    cut.resize(std::max<std::size_t>(cut.size(), 8), ' ');
    return "[" + cut + "]";
}

// "[%-8.8ls]": eight wide characters.
std::string WideSubjectPrefix(const wchar_t* subject) {
    std::wstring cut = std::wstring(subject).substr(0, 8);
    cut.resize(std::max<std::size_t>(cut.size(), 8), L' ');
    return "[" + to_narrow(cut.c_str()) + "]";
}

// Process and thread ids, remembered per thread (each is a system call, and
// the line path is short); a fork makes them be asked again.
std::atomic<unsigned> g_forks{0};

unsigned ForkCount() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
    (void)registered;
    return g_forks.load(std::memory_order_relaxed);
}

struct Ids {
    unsigned forks = ~0u;
    unsigned pid = 0;
    unsigned tid = 0;
    char process[24] = "";  // "[Px%04x]"
    char thread[24] = "";   // "[Tx%04x]"
};

const Ids& CurrentIds() {
    thread_local Ids ids;
    if (const unsigned forks = ForkCount(); ids.forks != forks) {
        ids.forks = forks;
        ids.pid = static_cast<unsigned>(::getpid());
        ids.tid = static_cast<unsigned>(::gettid());
        std::snprintf(ids.process, sizeof ids.process, "[Px%04x]", ids.pid);
        std::snprintf(ids.thread, sizeof ids.thread, "[Tx%04x]", ids.tid);
    }
    return ids;
}

// Local time of a second, remembered per thread: lines within one second
// (nearly all of them) skip the time-zone work.
std::tm LocalTime(std::int64_t seconds) {
    thread_local std::int64_t cachedSeconds = -1;
    thread_local std::tm cached{};
    if (seconds != cachedSeconds) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        ::localtime_r(&t, &cached);
        cachedSeconds = seconds;
    }
    return cached;
}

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

// Whether `name` is `base` "_" followed by the file form of the time text, an
// optional "_N" and ".log"; if so, its sort key (time text, then N).
bool BackupKey(const std::string& name, const std::string& base, std::pair<std::string, long>& key) {
    static const char kShape[] = "dddd-dd-dd_dd-dd-dd";
    constexpr std::size_t kTimeLen = sizeof kShape - 1;
    if (name.size() < base.size() + 1 + kTimeLen + 4 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '_' || name.compare(name.size() - 4, 4, ".log") != 0) {
        return false;
    }
    const std::size_t at = base.size() + 1;
    for (std::size_t i = 0; i < kTimeLen; ++i) {
        const char c = name[at + i];
        if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) {
            return false;
        }
    }
    std::string rest = name.substr(at + kTimeLen, name.size() - 4 - at - kTimeLen);
    long counter = 0;
    if (!rest.empty()) {
        if (rest.size() < 2 || rest[0] != '_' || rest.size() > 10 ||
            !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        counter = std::stol(rest.substr(1));
    }
    key = {name.substr(at, kTimeLen), counter};
    return true;
}

std::string EscapeWildcards(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Made once and never destroyed, so that it outlives every static object
// whose destructor may still write a line.
struct ExitWatch {
    std::mutex lock;
    std::set<Log_Impl_T*> logs;  // guarded by lock
};

ExitWatch& TheExitWatch() {
    static ExitWatch* watch = new ExitWatch;
    return *watch;
}

}  // namespace

// Holds the logger's lock for a scope; a lock that cannot be taken (it could
// not be opened) does not stop the write, as there is nothing better to do.
class Log_Impl_T::Held {
public:
    explicit Held(Log_Mutex* mutex) : _mutex(mutex), _held(mutex != nullptr && mutex->acquire(-1) == 0) {}
    ~Held() {
        if (_held) {
            _mutex->release();
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    Log_Mutex* _mutex;
    bool _held;
};

void Log_Impl_T::watch_exit(Log_Impl_T* log, bool watched) {
    static const int registered = std::atexit(&Log_Impl_T::write_at_exit);
    (void)registered;
    ExitWatch& watch = TheExitWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watched) {
        watch.logs.insert(log);
    } else {
        watch.logs.erase(log);
    }
}

void Log_Impl_T::write_at_exit() {
    ExitWatch& watch = TheExitWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    for (Log_Impl_T* log : watch.logs) {
        log->drain();
    }
}

Log_Impl_T::Log_Impl_T() : _cfg("qorv.log", "Running Information", 0), _forks(ForkCount()) {}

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
        Held held(_mutex);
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
        watch_exit(this, true);
    }
    // Output bit 2 writes to the process's standard output; there is no
    // console to allocate.
    return 0;
}

int Log_Impl_T::close() {
    watch_exit(this, false);
    stop_holder();
    drain();
    if (_io != nullptr && _own_io) {
        Held held(_mutex);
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

void Log_Impl_T::append_prefixes(std::string& out, int level, int style, const std::string& subject) {
    char time[128];
    if (style & LOG_STYLE_LONG_TIME) {
        out += '[';
        out += time_str(time, false, false);
        out += ']';
    } else if (style & LOG_STYLE_SHORT_TIME) {
        out += '[';
        out += time_str(time, false, true);
        out += ']';
    }
    if (style & LOG_STYLE_LEVEL) {
        out += '[';
        out += level_name(level);
        out += ']';
    }
    if (style & LOG_STYLE_PROCESS) {
        out += CurrentIds().process;
    }
    if (style & LOG_STYLE_THREAD) {
        out += CurrentIds().thread;
    }
    if ((style & LOG_STYLE_SUBJECT) && !subject.empty()) {
        out += subject;
    }
}

int Log_Impl_T::log_msg_i(const char* subject, int level, int style, const char* text) {
    check_cfg();
    if (style == 0) {
        style = _cfg.style();
    }
    if (_cfg.output() == 0 || (level & _cfg.level()) == 0) {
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
    append_prefixes(line, level, style, subject != nullptr ? SubjectPrefix(subject) : std::string());
    if (!line.empty()) {
        line += ' ';
    }
    std::string_view body(text);
    line.append(
        body.substr(0, lumo::text::Utf8PrefixLength(body, kLineChars - 2 - std::min(line.size(), kLineChars - 2))));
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
    if (_cfg.output() == 0 || (level & _cfg.level()) == 0) {
        return 0;
    }
    std::string prefix;
    append_prefixes(prefix, level, style, subject != nullptr ? WideSubjectPrefix(subject) : std::string());
    std::wstring line = to_wide(prefix.c_str());
    // The wide writer always separates prefixes and text by one blank.
    line += L' ';
    std::wstring_view body(text != nullptr ? text : L"");
    line.append(body.substr(0, kLineChars - 2 - std::min(line.size(), kLineChars - 2)));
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
            queue_for_file(bytes, line.size(), at_once);
        } else {
            // Wide and narrow lines both reach the file as UTF-8.
            queue_for_file(line, line.size(), at_once);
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

void Log_Impl_T::queue_for_file(const std::string& bytes, std::size_t length, bool at_once) {
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        const bool first = _pending_lines.empty();
        if (first) {
            _oldest = Clock::now();
        }
        _pending += bytes;
        _pending_lines.push_back({_pending.size(), length});
        if (!at_once && _pending.size() < kBatchBytes) {
            if (first) {
                start_holder();
                _pending_changed.notify_all();
            }
            return;
        }
        if (_writing) {
            return;
        }
        _writing = true;
    }
    write_pending();
}

void Log_Impl_T::adopt_fork() {
    const unsigned forks = ForkCount();
    if (forks == _forks) {
        return;
    }
    _forks = forks;
    _pending.clear();
    _pending_lines.clear();
    _writing = false;
    // The parent's thread does not run here; its object is left alone.
    (void)_holder.release();
}

void Log_Impl_T::start_holder() {
    if (!_holder) {
        _stop_holder = false;
        // The holder may start before the program blocks its end signals
        // (a line written during start-up): it takes no signal at all, so that
        // a SIGTERM reaches the program's own signal handling, not a default end.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        _holder = std::make_unique<std::thread>([this] { hold_lines(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        // Named before the line that started it returns, so that no one sees
        // it without its name.
        pthread_setname_np(_holder->native_handle(), kHolderName);
    }
}

void Log_Impl_T::hold_lines() {
    std::unique_lock<std::mutex> guard(_pending_mutex);
    while (!_stop_holder) {
        if (_pending_lines.empty() || _writing) {
            _pending_changed.wait(guard);
            continue;
        }
        if (const auto due = _oldest + std::chrono::milliseconds(kHoldMs); Clock::now() < due) {
            _pending_changed.wait_until(guard, due);
            continue;
        }
        _writing = true;
        guard.unlock();
        write_pending();
        guard.lock();
    }
}

void Log_Impl_T::stop_holder() {
    std::unique_ptr<std::thread> holder;
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        _stop_holder = true;
        holder = std::move(_holder);
    }
    _pending_changed.notify_all();
    if (holder) {
        holder->join();
    }
}

void Log_Impl_T::write_pending() {
    std::string bytes;
    std::vector<PendingLine> lines;
    std::unique_lock<std::mutex> guard(_pending_mutex);
    while (!_pending_lines.empty()) {
        bytes.swap(_pending);
        lines.swap(_pending_lines);
        guard.unlock();
        try {
            Held held(_mutex);
            write_batch(bytes, lines);
        } catch (...) {
            std::printf("\nLog_Impl_T<IO, LOCK, CFG>::log_msg_i catch exception CATCHED.\n");
        }
        bytes.clear();
        lines.clear();
        guard.lock();
    }
    _writing = false;
    _pending_changed.notify_all();
}

void Log_Impl_T::write_batch(const std::string& bytes, const std::vector<PendingLine>& lines) {
    if (_io == nullptr) {
        return;
    }
    // The size once (other processes' lines count), then what this batch adds.
    unsigned long size = static_cast<unsigned long>(_io->size());
    std::size_t from = 0;
    std::size_t start = 0;
    for (const PendingLine& line : lines) {
        if (size + line.length > _cfg.maxsize()) {
            if (start > from) {
                _io->write(bytes.data() + from, static_cast<int>(start - from));
            }
            backup();
            size = static_cast<unsigned long>(_io->size());
            from = start;
        }
        size += line.end - start;
        start = line.end;
    }
    if (start > from) {
        _io->write(bytes.data() + from, static_cast<int>(start - from));
    }
    if (_cfg.flush()) {
        _io->flush();
    }
}

void Log_Impl_T::drain() {
    {
        std::unique_lock<std::mutex> guard(_pending_mutex);
        adopt_fork();
        _pending_changed.wait(guard, [this] { return !_writing; });
        if (_pending_lines.empty()) {
            return;
        }
        _writing = true;
    }
    write_pending();
}

int Log_Impl_T::log_raw(const void* data, unsigned size) {
    // After the lines that wait, as they came first.
    drain();
    Held held(_mutex);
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
    drain();
    Held held(_mutex);
    _io->puts((std::string(80, ch) + "\n").c_str());
    _io->flush();
}

const char* Log_Impl_T::format_hex(unsigned value, char* buf, int len) {
    if (buf != nullptr && len > 8) {
        std::snprintf(buf, static_cast<std::size_t>(len), "%8x", value);
    }
    return buf;
}

const char* Log_Impl_T::level_name(int level) {
    // The bit number of the smallest power of two not below the level.
    const auto value = static_cast<std::uint64_t>(static_cast<unsigned>(level));
    unsigned bit = 0;
    while ((std::uint64_t{1} << bit) < value) {
        ++bit;
    }
    return bit + 1 < std::size(kLevelNames) ? kLevelNames[bit + 1] : "UNK";
}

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

int Log_Impl_T::write_block(const std::string& block) {
    if (_cfg.style() == LOG_STYLE_NONE || _io == nullptr) {
        return 0;
    }
    const int rc = _io->puts(block.c_str());
    _io->flush();
    return rc;
}

int Log_Impl_T::write_head(bool created) {
    if (_cfg.style() == LOG_STYLE_NONE) {
        return 0;
    }
    char time[128];
    time_str(time, false, false);
    const std::string program = module_path(LOG_MODULE_PROGRAM);
    const std::string module = _cfg.module() != LOG_MODULE_PROGRAM ? module_path(_cfg.module()) : program;
    const std::string version = module_version(module.empty() ? program.c_str() : module.c_str());
    const unsigned pid = static_cast<unsigned>(::getpid());
    std::vector<char> buf(1024 + std::strlen(_cfg.title()) + program.size() + version.size());
    std::snprintf(
        buf.data(), buf.size(),
        "%s\tQorvane log file\n\tSubject:\t%s\n\t%s-Time:\t%s\n\tApplication:\t%s\n\tPID: %d (0x%04x) Version: "
        "%s\n%s",
        kRule, _cfg.title(), created ? "Created" : "Continued", time, program.c_str(), pid, pid, version.c_str(),
        kRule);
    return write_block(buf.data());
}

int Log_Impl_T::write_tail(bool end) {
    if (_cfg.style() == LOG_STYLE_NONE) {
        return 0;
    }
    char time[128];
    time_str(time, false, false);
    const unsigned pid = static_cast<unsigned>(::getpid());
    std::vector<char> buf(512 + std::strlen(_cfg.title()));
    std::snprintf(buf.data(), buf.size(), "%s\t%s %s-Time: %s\n\tPID: %d (0x%04x)\n%s", kRule, _cfg.title(),
                  end ? "End" : "Continue", time, pid, pid, kRule);
    return write_block(buf.data());
}

std::string Log_Impl_T::backup_target() {
    const std::string file = _cfg.file();
    if (_cfg.overwrite()) {
        return file;
    }
    // The stem ends at the extension's dot; a dot in a folder name ("./log")
    // is not one.
    std::string stem = file;
    const std::size_t slash = stem.find_last_of("/\\");
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem.resize(dot);
    }
    char time[128];
    time_str(time, true, false);
    const std::string first = stem + "_" + time;
    // A second rotation within the same second must not replace the first
    // one's backup.
    std::string target = first + ".log";
    for (int n = 1; FileExists(target); ++n) {
        target = first + "_" + std::to_string(n) + ".log";
    }
    return target;
}

void Log_Impl_T::delete_old_backup() {
    char folder[262];
    path_dir_part(folder, _cfg.file(), '/');
    if (folder[0] == '\0') {
        std::strcpy(folder, "./");
    }
    char base[262];
    path_base_name(base, _cfg.file(), '/');
    std::list<std::string> found;
    find_backups(folder, (EscapeWildcards(base) + "_*.log").c_str(), found, true);

    // Only names of exactly the backup form count, so that another log whose
    // name merely starts with the same text keeps its files.
    std::vector<std::pair<std::pair<std::string, long>, std::string>> backups;
    for (auto& path : found) {
        std::pair<std::string, long> key;
        const std::size_t slash = path.rfind('/');
        if (BackupKey(path.substr(slash == std::string::npos ? 0 : slash + 1), base, key)) {
            backups.emplace_back(std::move(key), std::move(path));
        }
    }
    std::sort(backups.begin(), backups.end());
    if (backups.size() < static_cast<std::size_t>(_cfg.maxcount())) {
        return;
    }
    // The oldest backup stays for good; the next oldest makes room.
    const std::size_t victim = backups.size() > 1 ? 1 : 0;
    ::unlink(backups[victim].second.c_str());
}

int Log_Impl_T::backup() {
    const std::string target = backup_target();
    if (_cfg.maxcount() > 0) {
        delete_old_backup();
    }
    if (_cfg.head()) {
        write_tail(false);
    }
    int rc = 0;
    if (_io != nullptr) {
        rc = _io->backup(target.c_str());
    }
    if (_cfg.head()) {
        write_head(false);
    }
    return rc;
}

const char* Log_Impl_T::time_str(char* buf, bool file_form, bool short_form) {
    const std::int64_t now = LogClock::now();
    const std::int64_t start = _cfg.start_time();
    const std::uint32_t startTick = _cfg.start_tick();
    std::int64_t seconds = now;
    unsigned millis = 0;
    if (now >= start && startTick != 0) {
        const std::uint32_t elapsed = LogClock::tick() - startTick;
        // Whole periods of the 32-bit millisecond counter, then the elapsed time.
        seconds = start + ((now - start) / 4294967) * 4294967 + elapsed / 1000;
        millis = elapsed % 1000;
    } else {
        millis = LogClock::tick() % 1000;
    }
    const std::tm local = LocalTime(seconds);
    if (file_form) {
        std::snprintf(buf, 128, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
        return buf;
    }
    // The seconds' text is made once per second and form; the milliseconds
    // follow it.
    thread_local std::int64_t textSeconds = -1;
    thread_local bool textShort = false;
    thread_local char text[64];
    thread_local std::size_t textLength = 0;
    if (seconds != textSeconds || short_form != textShort) {
        const int n =
            short_form ? std::snprintf(text, sizeof text, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec)
                       : std::snprintf(text, sizeof text, "%02d/%02d/%02d-%02d:%02d:%02d ", local.tm_year % 100,
                                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        textLength = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
        textSeconds = seconds;
        textShort = short_form;
    }
    std::memcpy(buf, text, textLength);
    buf[textLength] = static_cast<char>('0' + millis / 100);
    buf[textLength + 1] = static_cast<char>('0' + millis / 10 % 10);
    buf[textLength + 2] = static_cast<char>('0' + millis % 10);
    buf[textLength + 3] = '\0';
    return buf;
}

int Log_Impl_T::check_cfg() {
    const std::int64_t now = LogClock::now();
    if (now - _last_check.load(std::memory_order_relaxed) <= 10) {
        return 0;
    }
    Held held(_mutex);
    if (_cfg.cfg_changed()) {
        Log_Cfg_T copy(_cfg);
        copy.load(nullptr, nullptr);
        _cfg.set_output(copy.output());
        _cfg.set_level(copy.level());
        _cfg.set_flush(copy.flush());
        _cfg.set_style(copy.style());
    }
    _last_check = now;
    return 0;
}

void Log_Impl_T::flush() {
    bool write = false;
    {
        std::lock_guard<std::mutex> guard(_pending_mutex);
        adopt_fork();
        // With a thread writing already, that thread takes what waits.
        if (!_writing && !_pending_lines.empty()) {
            _writing = write = true;
        }
    }
    if (write) {
        write_pending();
    }
    // The own file output has every write in the file already; an output
    // given to open may keep what it was given.
    if (!_own_io && _io != nullptr) {
        Held held(_mutex);
        _io->flush();
    }
}

bool Log_Impl_T::takes(int level) {
    check_cfg();
    return _cfg.output() != 0 && (level & _cfg.level()) != 0;
}

void Log_Impl_T::write_level(int level, bool flush_after, const char* format, va_list args) {
    // The configuration is brought up to date before the mask is tested, so
    // that a reload enabling this level does not write an empty line.
    check_cfg();
    if (_cfg.output() == 0) {
        return;
    }
    log_msg_i(nullptr, level, 0, (level & _cfg.level()) ? Format(format, args) : "");
    if (flush_after) {
        flush();
    }
}

void Log_Impl_T::write_level_w(int level, bool flush_after, const wchar_t* format, va_list args) {
    check_cfg();
    if (_cfg.output() == 0) {
        return;
    }
    const std::wstring text = (level & _cfg.level()) ? FormatWide(format, args) : std::wstring();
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
