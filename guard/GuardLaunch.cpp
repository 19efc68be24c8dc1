#include "guard/GuardLaunch.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/app/CodePage.h"
#include "common/app/ConfigFile.h"
#include "common/app/ModulePath.h"
#include "common/app/ProgramStart.h"
#include "common/log/LogFront.h"
#include "platform/Process.h"

using lumo::app::CP_ACP;

namespace {

// Refuses, with a line, a program outside the install folder.
bool MayStart(const std::string& path) {
    if (InInstallFolder(path)) return true;
    Log::Info("not started: ", path, " lies outside the install folder ", ModuleDirectory());
    return false;
}

}  // namespace

std::string ModuleDirectory() {
    std::string dir;
    return lumo::app::GetModuleDirA(dir);
}

bool InInstallFolder(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(ModuleDirectory()).lexically_normal().string();
    const std::string file = fs::path(path).lexically_normal().string();
    return !folder.empty() && folder.back() == '/' && file.size() > folder.size() &&
           file.compare(0, folder.size(), folder) == 0 && file.back() != '/';
}

std::string ResolvePath(const std::string& base, const std::string& relative) {
    return lumo::app::WideToMultiByte(lumo::app::ResolveRelativePath(lumo::app::MultiByteToWide(base, CP_ACP),
                                                                     lumo::app::MultiByteToWide(relative, CP_ACP)),
                                      CP_ACP);
}

void LaunchElevated(const std::string& file) {
    if (!MayStart(file)) return;
    try {
        platform::Process::runAs(file, "");
    } catch (const std::system_error& e) {
        if (e.code().value() == ENOENT)
            Log::Info("ShellExecuteEx failed::file not found!");
        else
            Log::Info("ShellExecuteEx failed::", e.what());
        return;
    }
    Log::Info("拉起成功");
}

void StartWebClient(int servicePort, int isShow, const std::string& exePath, const std::string& electronPath) {
    std::string program;
    lumo::app::GetUploadConfigString("ElectronBinPath", &program);
    program = ResolvePath(exePath, program);
    std::string argument;
    lumo::app::GetUploadConfigString("UIResoucePath", &argument);
    if (lumo::app::GetUploadConfigInt("modle") == 2 && !electronPath.empty()) {
        program = electronPath;
        argument = ResolvePath(exePath, "./ui/resources/app");
    }
    const std::string numbers =
        std::to_string(servicePort) + " " + (isShow != 0 ? "1" : "0") + " " + std::to_string(::getpid()) + " 1";
    Log::Info(program, " ", argument, " \"", numbers, "\" \"--disable-gpu\"  \"", exePath, "\"");
    if (!MayStart(program)) return;
    lumo::app::StartProgram({program, argument, numbers, "--disable-gpu", exePath});
}
