#include "common/app/ProgramStart.h"

#include <cstdio>
#include <system_error>

#include "common/log/WLogLine.h"

namespace lumo::app {

platform::ProcessId StartProgram(const std::vector<std::string>& arguments) {
    WLogLine(LogSink::Instance(), 8).GetStream() << L"begin CreateProcess" << std::endl;
    platform::ProcessId pid = 0;
    int error = 0;
    try {
        pid = platform::Process::spawn(arguments);
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    WLogLine(LogSink::Instance(), 8).GetStream() << L"begin CreateProcess end" << std::endl;
    if (pid > 0) {
        WLogLine(LogSink::Instance(), 8).GetStream() << L"begin CreateProcess end2" << std::endl;
        return pid;
    }
    WLogLine(LogSink::Instance(), 8).GetStream() << L"begin CreateProcess end2 err" << error << std::endl;
    std::printf("%d", error);
    std::fflush(stdout);
    return 0;
}

}  // namespace lumo::app
