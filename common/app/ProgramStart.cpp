#include "common/app/ProgramStart.h"

#include <cstdio>
#include <system_error>

#include "common/log/LogFront.h"

namespace lumo::app {

platform::ProcessId StartProgram(const std::vector<std::string>& arguments) {
    Log::Info(L"begin CreateProcess");
    platform::ProcessId pid = 0;
    int error = 0;
    try {
        pid = platform::Process::spawn(arguments);
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    Log::Info(L"begin CreateProcess end");
    if (pid > 0) {
        Log::Info(L"begin CreateProcess end2");
        return pid;
    }
    Log::Info(L"begin CreateProcess end2 err", error);
    std::printf("%d", error);
    std::fflush(stdout);
    return 0;
}

}  // namespace lumo::app
