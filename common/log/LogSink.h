#pragma once

#include <atomic>
#include <string>

// The module's two handlers of finished log statements (LogLine, WLogLine):
// each gets the statement's level and its whole text. Installed once at
// start-up; a statement finished while its handler is absent is dropped.
//
// A handler that only passes the text on to the module logger (and echoes
// what it passes) is marked with FollowModuleLog: while the module logger is
// open, a statement of a level that logger does not take is then not built
// at all, so a filtered line costs no formatting, lock or echo.
class LogSink {
public:
    using WideHandler = void (*)(int level, std::wstring text);
    using NarrowHandler = void (*)(int level, std::string text);

    static LogSink* Instance();
    static void SetWideHandler(WideHandler handler);
    static void SetNarrowHandler(NarrowHandler handler);
    static void FollowModuleLog(NarrowHandler handler);

    WideHandler wideHandler() const { return _wide_handler.load(std::memory_order_acquire); }
    NarrowHandler narrowHandler() const { return _narrow_handler.load(std::memory_order_acquire); }

    // Whether a statement of `level` reaches a handler that wants it.
    bool TakesNarrow(int level) const;
    bool TakesWide(int level) const;

private:
    static constexpr int kMaxFollowers = 4;

    bool Follows(NarrowHandler handler) const;

    std::atomic<WideHandler> _wide_handler{nullptr};
    std::atomic<NarrowHandler> _narrow_handler{nullptr};
    std::atomic<NarrowHandler> _followers[kMaxFollowers] = {};
};
