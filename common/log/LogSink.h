#pragma once

#include <atomic>
#include <string>

// The module's two handlers of finished log statements (LogLine, WLogLine):
// each gets the statement's level and its whole text. Installed once at
// start-up; a statement finished while its handler is absent is dropped.
class LogSink {
public:
    using WideHandler = void (*)(int level, std::wstring text);
    using NarrowHandler = void (*)(int level, std::string text);

    static LogSink* Instance();
    static void SetWideHandler(WideHandler handler);
    static void SetNarrowHandler(NarrowHandler handler);

    WideHandler wideHandler() const { return _wide_handler.load(std::memory_order_acquire); }
    NarrowHandler narrowHandler() const { return _narrow_handler.load(std::memory_order_acquire); }

private:
    std::atomic<WideHandler> _wide_handler{nullptr};
    std::atomic<NarrowHandler> _narrow_handler{nullptr};
};
