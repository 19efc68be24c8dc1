#pragma once

#include <functional>
#include <string>

namespace platform {

// The crash handler of a program (never of a library). On SIGSEGV, SIGBUS,
// SIGFPE, SIGILL or SIGABRT (an uncaught exception ends in the latter) it
// writes a crash report into the "log" folder of the program's folder,
// then runs the program's after-crash steps in a forked child of the
// crashed process, and lets the process end by its signal.
//
// The report file's name is `nameFormat` with %Y %m %d %H %M %S replaced by
// the local time of the crash (e.g. "%Y%m%d_%H%M%S.dmp"); a report of the
// same name is replaced, and a missing "log" folder means no report. The
// report holds the signal, the faulting address, the thread, a backtrace,
// the reason of an uncaught exception and the memory map.
//
// The handler runs on an alternate stack (so a stack overflow of the
// installing thread is reported too) and does only async-signal-safe work;
// the after-crash steps run in the child, which gets 10 seconds before it
// is ended, so that a crash inside a held lock cannot hang the process.
class CrashHandler {
public:
    using AfterCrash = std::function<void()>;

    // Call once, early, from the program's main thread.
    static void install(const std::string& nameFormat, AfterCrash afterCrash = {});
};

}  // namespace platform
