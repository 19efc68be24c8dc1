#include "service/core/processes/ProcessHelpers.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/app/CodePage.h"
#include "common/app/ProgramStart.h"
#include "common/log/LogFront.h"
#include "platform/CommandLine.h"
#include "platform/DebugOutput.h"
#include "platform/Module.h"

using lumo::app::CP_ACP;
using lumo::app::WideToMultiByte;

namespace {

using platform::Process;
using platform::ProcessId;

// "taskkill /f /im NAME": the system tool that ends every copy of a program.
bool IsTaskKill(const std::vector<std::string>& args) {
    return args.size() == 4 && args[0] == "taskkill" && args[1] == "/f" && args[2] == "/im";
}

void PrintError(int code) {
    std::printf("%d", code);
    std::fflush(stdout);
}

}  // namespace

void RunCommand(std::string commandLine, bool wait) {
    const std::vector<std::string> args = platform::SplitCommandLine(commandLine);
    if (IsTaskKill(args)) {
        for (const ProcessId pid : Process::findByName(args[3])) {
            Process::kill(pid);
        }
        return;
    }
    ProcessId pid = 0;
    try {
        pid = Process::spawn(args);
    } catch (const std::system_error& e) {
        PrintError(e.code().value());
        return;
    }
    if (wait) {
        Process::wait(pid);
    }
}

ProcessId StartProcess(std::string commandLine, unsigned short show) {
    (void)show;  // no window is shown by this layer
    platform::DebugOutput::write("Execute the command line: " + commandLine + "\n");
    return lumo::app::StartProgram(platform::SplitCommandLine(commandLine));
}

void RunElevated(std::string program, unsigned short show, std::string parameters) {
    (void)show;
    try {
        Process::runAs(program, parameters);
    } catch (const std::system_error& e) {
        if (e.code().value() == ENOENT) {
            Log::Error("ShellExecuteEx failed::file not found!");
        }
    }
}

ProcessId OpenProcessByName(std::string name) {
    const auto found = Process::findByName(name);
    return found.empty() ? 0 : found.front();
}

ProcessId OpenFirstProcessByName(const wchar_t* name) { return OpenProcessByName(WideToMultiByte(name, CP_ACP)); }

bool IsProcessRunning(std::string name) { return Process::isRunning(name); }

bool IsProcessIdAlive(ProcessId pid) { return Process::isAlive(pid); }

ProcessId OpenProcessAllAccess(ProcessId pid) { return Process::isAlive(pid) ? pid : 0; }

ProcessId OpenProcessForTerminate(ProcessId pid) { return OpenProcessAllAccess(pid); }

void KillProcessById(ProcessId pid) { Process::kill(OpenProcessAllAccess(pid)); }

void KillProcessByName(std::string name) { Process::killByName(name); }

std::vector<ProcessId> FindOwnProgramsByName(std::string name) {
    const std::filesystem::path folder = platform::Module::programDir().lexically_normal();
    std::vector<ProcessId> own;
    for (const ProcessId pid : Process::findByName(name)) {
        if (Process::executableOf(pid).parent_path().lexically_normal() == folder) own.push_back(pid);
    }
    return own;
}

void KillOwnProgramByName(std::string name) {
    for (const ProcessId pid : FindOwnProgramsByName(std::move(name))) Process::kill(pid);
}
