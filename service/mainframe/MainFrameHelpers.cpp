#include "service/mainframe/MainFrameHelpers.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/SocketAddress.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/statvfs.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/app/PortPublication.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "platform/DebugOutput.h"
#include "platform/Registry.h"
#include "platform/VersionInfo.h"
#include "platform/WallClock.h"
#include "platform/window/Window.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::ReadGuardPort;
using lumo::app::ResolveRelativePath;
using lumo::app::WideToMultiByte;

std::uint8_t HexDigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    return 0;
}

std::string UrlDecode(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

bool GetFileVersionString(const std::string& key, const std::string& exePath, std::string& value) {
    if (key.empty() || exePath.empty()) return false;
    const auto found = platform::VersionInfo::ofFile(exePath, key);
    if (!found) return false;
    value = *found;
    return true;
}

void SetCacheDirInRegistry(const std::string& path) {
    try {
        platform::Registry().setText("Software\\lumoCache", "Cache", path);
        platform::DebugOutput::write("RegOpenKeyEx sucess");
    } catch (const std::system_error&) {
        // The folder is still used for this run.
    }
}

platform::ProcessId FindProcessIdByName(const std::string& name) { return OpenProcessByName(name); }

void SendClientCommand(const std::string& cmdtype, const std::string& from) {
    Poco::JSON::Object data;
    data.set("cmdtype", cmdtype);
    if (!from.empty()) data.set("from", from);
    NotifyPeer(WebClientPort, "clientcmd", 60009, data);
}

bool ConfirmAreaInPicker(bool* taken) {
    const platform::WindowHandle picker = platform::Window::findByTitle("Framix");
    if (picker == 0) return false;
    const bool ok = platform::Window::sendCopyData(picker, 0, 0, "startrecord", 10).ok();
    if (!ok) Log::Warning("the area picker did not take \"startrecord\"");
    if (taken) *taken = ok;
    return true;
}

void SimulateArrowKey(int direction) {
    if (direction != 0 && direction != 1) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const KeyCode key = XKeysymToKeycode(display, direction == 1 ? XK_Up : XK_Down);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

std::string ProgramCommandLine(const wchar_t* program, const std::string& arguments) {
    std::wstring folder;
    const std::string path = WideToMultiByte(ResolveRelativePath(GetModuleDirW(folder), program), CP_ACP);
    return "\"" + path + "\" " + arguments;
}

std::string SourceFlag(bool wynMode) { return wynMode ? "--src=wyn" : "--src=lumo"; }

void AnnounceDefaultPath(const std::string& path) {
    Poco::JSON::Object data;
    data.set("defaultPath", path);
    NotifyPeer(WebClientPort, "changeDefaultPath", 60009, data);
}

void CloseWindowByTitle(const char* title) {
    if (const platform::WindowHandle window = platform::Window::findByTitle(title)) {
        platform::Window::postMessage(window, platform::WM_CLOSE);
    }
}

void InvokeGatewayApi(const std::string& module, const std::string& api, const std::string& arguments, int timeout) {
    Log::Debug("thirdBusiness::InvokeApi ", module, " ", api, " ", arguments, " ", timeout);
}

void GetPersistentTopicMsgs(const std::string& topic) { Log::Debug("GetPersistentTopicMsgs ", topic); }

namespace {

// Commands frequent enough to stay out of the log.
bool IsQuiet(int command) { return command == 5 || command == 23 || command == 57; }

}  // namespace

void LogCommandReceived(int command) {
    if (!IsQuiet(command)) Log::Debug("接收命令:", command);
}

void LogCommandEnd(int command) {
    if (!IsQuiet(command)) Log::Debug("接收命令:", command, "处理结束");
}

Poco::JSON::Object ParseCommandData(const std::string& text) {
    Poco::JSON::Parser parser;
    return *parser.parse(text).extract<Poco::JSON::Object::Ptr>();
}

void SendServiceRestartToGuard() {
    Poco::JSON::Object data;
    data.set("processname", "Velmaro.exe");
    data.set("processpid", 0);
    data.set("processport", 56222);
    try {
        SendLocalMessage(ReadGuardPort(), UdpJsonMessage("aimainrestart", 1102, data));
    } catch (const Poco::Exception&) {
        // Without a guard there is nobody to tell.
    }
}

bool HasEnoughDiskSpace(long long megabytes) {
    struct statvfs space {};
    if (::statvfs(GetCourseDir().c_str(), &space) != 0) {
        // A failed query is no reason to end a recording.
        Log::Error("the free space of ", GetCourseDir(), " cannot be read");
        return true;
    }
    const double gigabytes = static_cast<double>(space.f_bavail) * space.f_frsize / 1048576.0 / 1024.0;
    return static_cast<long long>(gigabytes) * 1024 >= megabytes;
}

std::int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t EpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::WallClock::now().time_since_epoch()).count();
}

std::string FormatToString(const char* format, long long value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

std::string FormatDouble(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}
