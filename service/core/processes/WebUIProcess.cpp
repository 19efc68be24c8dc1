#include "service/core/processes/WebUIProcess.h"

#include <unistd.h>

#include <cstdio>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/ProcessHelpers.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::MultiByteToWide;
using lumo::app::ResolveRelativePath;
using lumo::app::WideToMultiByte;

namespace {

// The client's command line had a buffer of 512 bytes.
constexpr int kMaxCommandLine = 512;

std::string ServiceFolderJoined(const wchar_t* relative) {
    std::wstring folder;
    return WideToMultiByte(ResolveRelativePath(GetModuleDirW(folder), relative), CP_ACP);
}

}  // namespace

WebUIProcess& WebUIProcess::Instance() {
    static WebUIProcess process;
    return process;
}

WebUIProcess::WebUIProcess() { LoadProgramPath(); }

WebUIProcess::~WebUIProcess() {
    if (_started) {
        Stop();
    }
}

void WebUIProcess::LoadProgramPath() {
    _programPath = ServiceFolderJoined(MultiByteToWide(GetElectronBinPath(), CP_ACP).c_str());
}

std::string WebUIProcess::BuildCommandLine(bool show, const std::string& resources, int servicePort) const {
    std::wstring folder;
    const std::string serviceFolder = WideToMultiByte(GetModuleDirW(folder), CP_ACP);
    char line[kMaxCommandLine];
    const int length = std::snprintf(line, sizeof line, "%s %s \"%d %d %d %d\" \"%s\"  \"%s\"", _programPath.c_str(),
                                     resources.c_str(), servicePort, show ? 1 : 0, static_cast<int>(::getpid()),
                                     GetModle(), "--disable-gpu", serviceFolder.c_str());
    return length < 0 || length >= kMaxCommandLine ? std::string() : std::string(line, length);
}

void WebUIProcess::Start(bool show, std::wstring programPath, int servicePort) {
    _handle = 0;
    _processId = 0;
    std::string resources = GetUIResoucePath();
    if (!programPath.empty()) {
        _programPath = WideToMultiByte(programPath, CP_ACP);
        resources = ServiceFolderJoined(L"./ui/resources/app");
    }
    const std::string commandLine = BuildCommandLine(show, resources, servicePort);
    if (commandLine.empty()) {
        Log::Error("web client command line longer than ", kMaxCommandLine - 1, " bytes, not started");
        _started = 0;
        return;
    }
    Log::Info(commandLine);
    _processId = StartProcess(commandLine, kShowNormal);
    _handle = OpenProcessAllAccess(_processId);
    _started = _processId != 0 ? 1 : 0;
}

void WebUIProcess::Stop() {
    _started = 0;
    if (_processId != 0) {
        KillProcessById(_processId);
        _handle = 0;
        _processId = 0;
    }
    RunCommand("taskkill /f /im duzori.exe", true);
}
