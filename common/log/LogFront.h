#pragma once

#include <string>
#include <type_traits>

#include "common/log/LogLine.h"
#include "common/log/WLogLine.h"

// The programs' and libraries' log statements: one call per line, its parts
// streamed one after the other and a line break added, at a level that is a
// bit of the log's level mask, handed to the module's LogSink:
//
//     Log::Info("查询到Sendrel.exe端口号：", port);
//     Log::Debug("接收命令:", command, "处理结束");
//     Log::Error(L"qorv_Velmaro::nw lost connection!");  // wide text: a wide line
//
// The text is built only when a handler takes the line: with the programs'
// handlers, only a level the log's mask takes.
namespace Log {

enum class Level : int { Error = 2, Warning = 4, Info = 8, Verbose = 16, Debug = 32 };

namespace detail {

template <class Text>
constexpr bool kWide = std::is_same_v<std::decay_t<Text>, const wchar_t*> ||
                       std::is_same_v<std::decay_t<Text>, wchar_t*> || std::is_same_v<Text, std::wstring>;

}  // namespace detail

// A line whose first part is wide text goes to the wide handler.
template <class First, class... Rest>
void Write(Level level, const First& first, const Rest&... rest) {
    LogSink* const sink = LogSink::Instance();
    if constexpr (detail::kWide<First>) {
        if (!sink->TakesWide(static_cast<int>(level))) return;
        WLogLine line(sink, static_cast<int>(level));
        ((line.GetStream() << first) << ... << rest) << L'\n';
    } else {
        if (!sink->TakesNarrow(static_cast<int>(level))) return;
        LogLine line(sink, static_cast<int>(level));
        ((line.GetStream() << first) << ... << rest) << '\n';
    }
}

template <class... Parts>
void Error(const Parts&... parts) {
    Write(Level::Error, parts...);
}
template <class... Parts>
void Warning(const Parts&... parts) {
    Write(Level::Warning, parts...);
}
template <class... Parts>
void Info(const Parts&... parts) {
    Write(Level::Info, parts...);
}
template <class... Parts>
void Verbose(const Parts&... parts) {
    Write(Level::Verbose, parts...);
}
template <class... Parts>
void Debug(const Parts&... parts) {
    Write(Level::Debug, parts...);
}

}  // namespace Log
