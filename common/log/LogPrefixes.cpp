#include "common/log/LogPrefixes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "common/log/LogClock.h"
#include "common/log/LogForkCount.h"
#include "common/log/LogLevels.h"
#include "common/log/LogText.h"
#include "common/runtime/TextConversion.h"

namespace {

const char* const kLevelNames[] = {"UNK", "CRT", "ERR", "WAN", "INF", "VBS", "DBG", "PRF", "TRC", "SPK"};

// Process and thread ids, remembered per thread (each is a system call, and
// the line path is short); a fork makes them be asked again.
struct Ids {
    unsigned forks = ~0u;
    unsigned pid = 0;
    unsigned tid = 0;
    char process[24] = "";  // "[Px%04x]"
    char thread[24] = "";   // "[Tx%04x]"
};

const Ids& CurrentIds() {
    thread_local Ids ids;
    if (const unsigned forks = log_fork_count(); ids.forks != forks) {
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

}  // namespace

void log_append_prefixes(std::string& out, const Log_Cfg_T& cfg, int level, int style, const std::string& subject) {
    char time[128];
    if (style & LOG_STYLE_LONG_TIME) {
        out += '[';
        out += log_time_text(cfg, time, false, false);
        out += ']';
    } else if (style & LOG_STYLE_SHORT_TIME) {
        out += '[';
        out += log_time_text(cfg, time, false, true);
        out += ']';
    }
    if (style & LOG_STYLE_LEVEL) {
        out += '[';
        out += log_level_name(level);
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

std::string log_subject_prefix(const char* subject) {
    std::string_view text(subject);
    std::string cut(text.substr(0, lumo::text::Utf8PrefixLength(text, 8)));
    cut.resize(std::max<std::size_t>(cut.size(), 8), ' ');
    return "[" + cut + "]";
}

std::string log_wide_subject_prefix(const wchar_t* subject) {
    std::wstring cut = std::wstring(subject).substr(0, 8);
    cut.resize(std::max<std::size_t>(cut.size(), 8), L' ');
    return "[" + to_narrow(cut.c_str()) + "]";
}

const char* log_level_name(int level) {
    // The bit number of the smallest power of two not below the level.
    const auto value = static_cast<std::uint64_t>(static_cast<unsigned>(level));
    unsigned bit = 0;
    while ((std::uint64_t{1} << bit) < value) {
        ++bit;
    }
    return bit + 1 < std::size(kLevelNames) ? kLevelNames[bit + 1] : "UNK";
}

const char* log_time_text(const Log_Cfg_T& cfg, char* buf, bool file_form, bool short_form) {
    const std::int64_t now = LogClock::now();
    const std::int64_t start = cfg.start_time();
    const std::uint32_t startTick = cfg.start_tick();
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
