#include "guard/GuardUdpHandler.h"

#include <Poco/Exception.h>
#include <unistd.h>

#include "common/app/PortPublication.h"
#include "common/log/LogFront.h"
#include "common/runtime/UdpJsonMessage.h"

namespace {

const char* const kGuardWords[] = {"joinguard", "aliveresponse",   "queryport",
                                   "quit",      "exceptionhappen", "aimainrestart"};

const char* const kGuardName = "Wardel.exe";
const char* const kServiceName = "Velmaro.exe";
const char* const kWebClientName = "duzori.exe";

constexpr int kJoinResponseId = 1301;
constexpr int kPortChangeId = 1300;
constexpr int kExceptionAiPortId = 1102;
constexpr int kShowMainPageId = 1200;

Poco::JSON::Object PortData(const std::string& name, int pid, int port) {
    Poco::JSON::Object data;
    data.set("processname", name);
    data.set("processpid", pid);
    data.set("processport", port);
    return data;
}

}  // namespace

const ActionTable GuardUdpActionNames(kGuardWords);

Poco::BasicEvent<UDPEventArgs> g_guardUdpEvent;

GuardUdpHandler::GuardUdpHandler(Context context)
    : _context(std::move(context)), _exceptions([this] { SendExceptionAiPort(); }) {}

void GuardUdpHandler::Send(int port, const std::string& req, int id, const Poco::JSON::Object& data) {
    try {
        _context.send(port, UdpJsonMessage(req, id, data).ToString());
    } catch (const Poco::Exception& e) {
        Log::Info(req, " not sent to port ", port, ": ", e.displayText());
    }
}

void GuardUdpHandler::OnGuardUdpEvent(const void*, UDPEventArgs& args) {
    switch (args.GetCommand()) {
        case kCmdJoinGuard:
            OnJoinGuard(args.GetDataObject());
            break;
        case kCmdAliveResponse: {
            const Poco::JSON::Object data = args.GetDataObject();
            const std::string name = data.getValue<std::string>("processname");
            data.getValue<int>("processport");  // required, though not used
            _context.table->TouchAlive(name);
            break;
        }
        case kCmdQueryPort:
            OnQueryPort(args.GetDataObject(), args.GetId());
            break;
        case kCmdQuit:
            OnQuit(args.GetDataObject());
            break;
        case kCmdExceptionHappen:
            Log::Info("<------收到主进程异常消息");
            _exceptions.ServiceFailed();
            break;
        case kCmdAiMainRestart:
            OnAiMainRestart();
            break;
        default:
            break;
    }
}

void GuardUdpHandler::OnJoinGuard(const Poco::JSON::Object& data) {
    Log::Info("<------收到加入守护消息");
    const std::string exePath = data.has("exePath") ? data.getValue<std::string>("exePath") : std::string();
    const int isShow = data.has("isShow") ? data.getValue<int>("isShow") : 1;
    const std::string electronPath =
        data.has("electronPath") ? data.getValue<std::string>("electronPath") : std::string();
    ProcessRecord record;
    record.name = data.getValue<std::string>("processname");
    record.path = data.getValue<std::string>("processpath");
    record.pid = data.getValue<int>("processpid");
    record.port = data.getValue<int>("processport");
    record.guarded = data.getValue<int>("isjoinguard") != 0;

    if (_context.table->Contains(record.name)) {
        NotifyPortChange(record);
    } else {
        _context.table->Add(record);
    }
    if (record.name == kServiceName) {
        _context.startWebClient(record.port, isShow, exePath, electronPath);
        _exceptions.ServiceJoined();
    }
    Send(record.port, "joinresponse", kJoinResponseId, PortData(kGuardName, ::getpid(), _context.guardPort));
    Log::Info("<------", record.path, "进程：", record.name, "端口号：", record.port, "加入守护进程");
    if (record.name == kWebClientName) {
        lumo::app::WritePortValue("DUZORIPORT", record.port);
    }
}

void GuardUdpHandler::NotifyPortChange(const ProcessRecord& record) {
    if (!_context.table->Contains(record.name)) return;
    Log::Info("------找到", record.name, "进程信息");
    const ProcessRecord stored = _context.table->UpdateProcess(record);
    for (const ProcessRecord& watcher : stored.GetWatchers()) {
        Send(watcher.port, "portchange", kPortChangeId, PortData(stored.name, stored.pid, stored.port));
        Log::Info("------>向进程端口号：", watcher.port, "发送端口改变消息:", stored.name, "端口号 ", stored.port);
    }
}

void GuardUdpHandler::OnQueryPort(const Poco::JSON::Object& data, int id) {
    Log::Info("<------收到查询端口消息");
    const std::string asking = data.getValue<std::string>("processname");
    int replyPort = data.getValue<int>("myport");
    const std::string asked = data.getValue<std::string>("queryprocessname");
    const int port = _context.table->GetPort(asked);
    if (replyPort == 0) replyPort = _context.table->GetPort(asking);
    Send(replyPort, "queryportresponse", id, PortData(asked, 0, port));
    ProcessRecord watcher;
    watcher.name = asking;
    watcher.port = replyPort;
    _context.table->AddWatcher(watcher, asked);
    Log::Info("------>进程：", asking, "端口号：", replyPort, "查询进程", asked, "的端口号.返回值：", port,
              "返回ID:", id);
}

void GuardUdpHandler::OnQuit(const Poco::JSON::Object& data) {
    Log::Info("<------收到进程退出消息");
    const std::string name = data.getValue<std::string>("processname");
    const bool marked = _context.table->MarkQuit(name);
    Log::Info("接收到：", name, "退出消息,",
              (marked ? "成功从守护进程移出" : "守护进程移出失败，该进程未加入守护进程！"));
}

void GuardUdpHandler::OnAiMainRestart() {
    Log::Info("<------收到主进程多次启动消息");
    const int port = _context.table->GetPort(kWebClientName);
    Send(port, "showmainpage", kShowMainPageId, PortData(kGuardName, 0, 0));
    Log::Info("------>向前端进程发送命令，端口号：", port);
}

void GuardUdpHandler::SendExceptionAiPort() {
    const int servicePort = _context.table->GetPort(kServiceName);
    const int clientPort = _context.table->GetPort(kWebClientName);
    Send(clientPort, "exceptionaiport", kExceptionAiPortId, PortData(kServiceName, 0, servicePort));
    Log::Info("向NW端口发送主进程异常消息");
}
