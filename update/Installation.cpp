#include "update/Installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/log/LogFront.h"
#include "platform/Process.h"
#include "update/CMainUIWnd.h"
#include "update/PackageSignature.h"
#include "update/ProcessEnd.h"
#include "update/UpdaterSettings.h"

namespace {

// What the installation's labels count.
std::size_t g_packageCount = 0;

void LogStartFailure(int error) { Log::Error("CreateProcess error ,GetLastError: ", error); }

}  // namespace

int RunProgram(const std::string& path, int show, bool downloaded) {
    if (downloaded) {
        UpdaterSettings settings;
        ReadUpdaterSettings(settings);
        if (!VerifyPackage(path, settings.settings.packageKey)) {
            LogStartFailure(EACCES);
            return 0;
        }
        // A package comes down as plain data; it runs as a program.
        ::chmod(path.c_str(), S_IRWXU);
    }
    std::vector<std::string> arguments{path};
    if (show == 0) arguments.push_back("/S");
    try {
        return static_cast<int>(platform::Process::spawn(arguments));
    } catch (const std::system_error& e) {
        LogStartFailure(e.code().value());
        return 0;
    }
}

void InstallUpdateRunnable::run() {
    UpdaterSettings settings;
    ReadUpdaterSettings(settings);
    g_packageCount = _packages.size();
    const int show = settings.settings.updateMode == 1 ? 0 : 1;
    bool allInstalled = true;
    int number = 1;
    for (const auto& [version, path] : _packages) {
        Log::Info("Install version: ", version, " ,package: ", path);
        const int pid = RunProgram(path, show, true);
        OnInstallProgress(1, number, version);
        if (pid == 0) {
            allInstalled = false;
        } else if (const auto code = platform::Process::wait(pid); code.value_or(-1) != 0) {
            Log::Error("the installer of version ", version, " ended with ", code.value_or(-1));
            allInstalled = false;
        }
        Log::Info("Finish install version: ", version);
        ++number;
    }
    Log::Info("All packages have been installed !");
    OnInstallProgress(3, 0, "", allInstalled);
    Reset();
}

void OnInstallProgress(int kind, int number, const std::string& version, bool allInstalled) {
    if (kind == 1) {
        char tip[512];
        std::snprintf(tip, sizeof tip, "(%d/%d) 正在安装%s版本更新包，请勿关闭本程序！", number,
                      static_cast<int>(g_packageCount), version.c_str());
        CMainUIWnd::Post([text = std::string(tip)](CMainUIWnd& window) { window.SetRedTip(text, false); });
    } else if (kind == 3) {
        CMainUIWnd::Post([](CMainUIWnd& window) { window.ShowCompletion(); });
        const std::string record = GetProgramFolder() + "info.json";
        std::error_code ignored;
        if (!IsSilentVariant() && !allInstalled) {
            Log::Error("a package was not installed: the install record stays");
        } else if (!IsSilentVariant()) {
            std::filesystem::remove(record, ignored);
        }
        EndProcessNow();
    }
}
