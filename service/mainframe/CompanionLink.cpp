#include "service/mainframe/CompanionLink.h"

#include <unistd.h>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/app/PortPublication.h"
#include "common/log/LogFront.h"
#include "common/log/Log_Impl_T.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/processes/WebUIProcess.h"
#include "service/events/EventArgs.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::ReadGuardPort;
using lumo::app::Utf8ToAnsi;
using lumo::app::WideToMultiByte;

namespace {

constexpr const char* kServiceName = "Velmaro.exe";
constexpr platform::MessageId kUpdaterTakeOver = 1545;
// The names under which the guard knows the programs.
constexpr const char* kUploadToolName = "Sendrel.exe";
constexpr const char* kWebClientName = "duzori.exe";

std::string ServiceFolder() {
    std::wstring folder;
    return WideToMultiByte(GetModuleDirW(folder), CP_ACP);
}

Poco::JSON::Object PortQuery(int servicePort, const char* asked) {
    Poco::JSON::Object data;
    data.set("processpath", "");
    data.set("processname", kServiceName);
    data.set("myport", servicePort);
    data.set("queryprocessname", asked);
    return data;
}

// Ends the guard, the upload tool and then this process.
[[noreturn]] void EndCompanionsAndService() {
    KillProcessByName("Wardel.exe");
    KillProcessByName("Sendrel.exe");
    Log_Impl_T::write_at_exit();  // the kill below leaves no exit steps
    KillProcessById(::getpid());
    std::_Exit(0);  // not reached: the kill ends the process
}

void Ignored(const std::string& what) { Log::Warning("ignored ", what); }

// The guard answers from the port it published; a datagram of the guard's
// words from any other port is another program's.
bool FromGuard(const UDPEventArgs& args, const char* word) {
    const int registered = ReadGuardPort();
    const int from = args.GetSender().port();
    if (registered != 0 && from == registered) return true;
    Ignored(std::string(word) + " from port " + std::to_string(from) + ", the guard's port is " +
            std::to_string(registered));
    return false;
}

struct PortReport {
    std::string name;  // ANSI code page
    int port;
};

PortReport ReadPortReport(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    std::string name = Utf8ToAnsi(data.get("processname").convert<std::string>());
    return {std::move(name), data.get("processport").convert<int>()};
}

}  // namespace

CompanionLink::CompanionLink(SessionState& session) : _session(session) {}

void CompanionLink::Stop() { _portQueries.Stop(); }

int CompanionLink::JoinGuard() {
    if (FindProcessIdByName("Wardel.exe") != 0) {
        Poco::JSON::Object data;
        data.set("processpath", ServiceFolder());
        data.set("processname", kServiceName);
        data.set("processpid", static_cast<int>(::getpid()));
        data.set("processport", _session.ServicePort());
        data.set("isjoinguard", 0);
        try {
            SendLocalMessage(ReadGuardPort(), UdpJsonMessage("joinguard", 1102, data));
        } catch (const Poco::Exception& e) {
            Log::Error("joinguard not sent: ", e.displayText());
        }
    } else {
        // The guard takes the service's port as its first argument.
        StartProcess(ProgramCommandLine(L"./Wardel.exe", std::to_string(_session.ServicePort()) + " 0 " +
                                                             SourceFlag(_session.WynMode())),
                     kShowNormal);
    }
    return 1;
}

void CompanionLink::StartUploadTool() {
    StartProcess(ProgramCommandLine(L"./Sendrel.exe", SourceFlag(_session.WynMode())), kShowNormal);
}

int CompanionLink::BeginUpdate(const UpdateEventArgs& args, const std::function<void()>& hideToolbar) {
    if (args.Enforce()) {
        {
            std::lock_guard lock(_session.stateMutex);
            WebUIProcess::Instance().Stop();
            _session.quitting = true;
        }
        hideToolbar();
        if (IsProcessRunning("LUMO_REVLO_UPDATE_1.exe")) {
            // The update client takes over. Whether its window is visible or
            // minimised cannot be asked of another process here: a window it
            // has is told to come forward (it shows itself on top).
            if (const platform::WindowHandle updater = platform::Window::findByTitle("Lumora更新")) {
                platform::Window::sendMessage(updater, kUpdaterTakeOver, 0, 0, platform::kCrossProcessSendTimeoutMs);
            }
            EndCompanionsAndService();
        }
    }
    return 0;
}

void CompanionLink::PortQueryThread() {
    Log::Info("guard threadid");
    if (_portQueries.WaitForStop(500) || PeerPortsKnown) return;
    QueryWebClientPort();
    if (_portQueries.WaitForStop(200)) return;
    QueryUploadToolPort();
    _portQueries.WaitForStop(2000);
}

void CompanionLink::QueryWebClientPort() {
    SendLocalMessage(GuardPort, UdpJsonMessage("queryport", 888, PortQuery(_session.ServicePort(), kWebClientName)));
    Log::Info("向端口号发送查询信息：", GuardPort.load(), "查询duzori.exe进程信息");
}

void CompanionLink::QueryUploadToolPort() {
    SendLocalMessage(GuardPort, UdpJsonMessage("queryport", 999, PortQuery(_session.ServicePort(), kUploadToolName)));
    Log::Info("向端口号发送查询信息：", GuardPort.load(), "查询Sendrel.exe进程信息");
}

// Only the guard may name the guard's port: the answer must come from the
// port that the guard published, and a port of 0 names nothing.
bool CompanionLink::OnJoinResponse(const UDPEventArgs& args) {
    Log::Info("收到加入响应消息");
    const int port = args.GetDataObject().get("processport").convert<int>();
    if (!FromGuard(args, "joinresponse")) return false;
    if (port == 0) {
        Ignored("joinresponse with port 0");
        return false;
    }
    GuardPort = port;
    _portQueries.Start([this] { PortQueryThread(); });
    return true;
}

bool CompanionLink::OnQueryPortResponse(const UDPEventArgs& args) {
    Log::Info("端口查询请求返回");
    if (!FromGuard(args, "queryportresponse")) return false;
    const PortReport report = ReadPortReport(args);
    if (report.name == kUploadToolName) {
        if (report.port == 0) return false;
        UploadToolPort = report.port;
        PeerPortsKnown = true;
        Log::Info("查询到Sendrel.exe端口号：", report.port);
    } else if (report.name == kWebClientName) {
        // The client's own keep-alive names its port better than the guard.
        if (report.port == 0 || _uiPortFromKeepAlive) return false;
        WebClientPort = report.port;
        WebClientPortLearned = true;
        Log::Info("查询到duzori.exe端口号：", report.port);
    }
    return true;
}

bool CompanionLink::OnPortChange(const UDPEventArgs& args) {
    Log::Info("端口改变消息回调");
    if (!FromGuard(args, "portchange")) return false;
    const PortReport report = ReadPortReport(args);
    if ((report.name == kUploadToolName || report.name == kWebClientName) && report.port == 0) {
        Ignored("portchange of " + report.name + " to port 0");
        return false;
    }
    if (report.name == kUploadToolName) {
        UploadToolPort = report.port;
        Log::Info("收到Sendrel.exe返回的端口号：", report.port);
    } else if (report.name == kWebClientName) {
        if (_uiPortFromKeepAlive) {
            Log::Info("duzori.exe的端口号已心跳中获取", report.port);
            PeerPortsKnown = true;
            return false;
        }
        WebClientPort = report.port;
        WebClientPortLearned = true;
        Log::Info("收到duzori.exe返回的端口号：", report.port);
        PeerPortsKnown = true;
    }
    return true;
}

// The transcription's port is read as the guard sends it, so a bad value
// ends the branch; nothing in the service uses it yet.
bool CompanionLink::OnTranscribePort(const UDPEventArgs& args) {
    Log::Info("接收转写udp端口");
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("zhuanxiePort")) {
        (void)data.get("zhuanxiePort").convert<int>();
    }
    return true;
}

void CompanionLink::TakeWebClientPortFromKeepAlive(int port) {
    _uiPortFromKeepAlive = true;
    WebClientPort = port;
    WebClientPortLearned = true;
}
