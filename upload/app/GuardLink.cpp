#include "upload/app/GuardLink.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <unistd.h>

#include <vector>

#include "common/app/ModulePath.h"
#include "common/app/PortPublication.h"
#include "common/log/Log.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/Process.h"
#include "platform/TickCount.h"
#include "upload/app/UploadPorts.h"

namespace {

const char* const kProcessName = "Sendrel.exe";
const char* const kGuardName = "Wardel.exe";
const char* const kServiceName = "Velmaro.exe";

constexpr int kJoinGuardId = 1800;
constexpr int kQueryPortId = 1600;
constexpr int kFirstBeatId = 1400;
constexpr int kBeatIdEnd = 1500;

Poco::JSON::Object JoinGuardMessage() {
    std::string dir;
    lumo::app::GetModuleDirA(dir);
    Poco::JSON::Object data;
    data.set("processpath", dir);
    data.set("processname", kProcessName);
    data.set("processpid", static_cast<int>(getpid()));
    data.set("processport", g_ownPort.load());
    data.set("isjoinguard", 1);
    return data;
}

}  // namespace

int FindProcessIdByName(std::string name) {
    const std::vector<platform::ProcessId> found = platform::Process::findByName(name);
    return found.empty() ? 0 : found.front();
}

void SendToLocalPort(const std::string& req, int id, const Poco::JSON::Object& data, int port) {
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)))
            .Send(UdpJsonMessage(req, id, data).ToString());
    } catch (const Poco::Exception& e) {
        Log::Warning("UDP NET exception::", e.displayText(), "code:", e.code(), "WARDEL PORT:", port);
    }
}

GuardLink::GuardLink() : _joined(platform::Event::Reset::Manual), _stop(platform::Event::Reset::Manual) {}

GuardLink::~GuardLink() {
    _stop.set();
    _threads.Stop();
}

void GuardLink::SendJoinGuard() { SendToLocalPort("joinguard", kJoinGuardId, JoinGuardMessage(), g_guardPort.load()); }

void GuardLink::JoinGuard() {
    const std::uint32_t t0 = platform::TickCount::now();
    while (FindProcessIdByName(kGuardName) == 0) {
        if (platform::TickCount::now() - t0 > 1000) {
            g_servicePort = kDefaultServicePort;
            Log::Info("超时返回");
            return;
        }
        if (_stop.wait(100)) {
            return;
        }
    }
    g_guardPort = lumo::app::ReadGuardPort();
    Log::Info("读取守护进程端口号:", g_guardPort.load());
    SendJoinGuard();
}

void GuardLink::StartRetryThread() {
    if (!_retrying.exchange(true)) {
        _threads.Start([this] { RetryLoop(); });
    }
}

void GuardLink::RetryLoop() {
    try {
        RetryJoins();
    } catch (const std::exception& e) {
        Log::Error("guard join thread ends: ", e.what());
    }
}

void GuardLink::RetryJoins() {
    // Sent whether or not the guard runs, so a guard that starts late is still reached.
    platform::Waitable* const ends[] = {&_joined, &_stop};
    while (!_stop.isSet()) {
        if (platform::WaitForAny(ends, 2000) >= 0) {
            return;  // answered, or ending: nothing more to send
        }
        g_guardPort = lumo::app::ReadGuardPort();
        Log::Info("读取守护进程端口号:", g_guardPort.load());
        SendJoinGuard();
        Log::Info("向守护进程端口号：", g_guardPort.load(), "发送守护命令");
        _stop.wait(100);
    }
}

void GuardLink::BeatLoop() {
    try {
        Beat();
    } catch (const std::exception& e) {
        Log::Error("guard beat thread ends: ", e.what());
    }
}

void GuardLink::Beat() {
    std::uint32_t last = platform::TickCount::now();
    int id = kFirstBeatId;
    while (!_stop.isSet()) {
        if (id == kBeatIdEnd) {
            id = kFirstBeatId;
        }
        const std::uint32_t now = platform::TickCount::now();
        if (now - last < 1000) {
            _stop.wait(300);
            continue;
        }
        Poco::JSON::Object data;
        data.set("processname", kProcessName);
        data.set("processport", g_ownPort.load());
        SendToLocalPort("aliveresponse", id, data, g_guardPort.load());
        _joined.set();
        last = now;
        ++id;
    }
}

bool GuardLink::FromGuard(const char* word, int senderPort) const {
    const int guardPort = lumo::app::ReadGuardPort();
    if (guardPort != 0 && senderPort == guardPort) {
        return true;
    }
    Log::Warning("ignored ", word, " from port ", senderPort, ", the guard's port is ", guardPort);
    return false;
}

void GuardLink::OnJoinResponse(const Poco::JSON::Object& data, int senderPort) {
    if (!FromGuard("joinresponse", senderPort)) {
        return;
    }
    // One beat stream however often the guard answers.
    if (!_beating.exchange(true)) {
        _threads.Start([this] { BeatLoop(); });
    }
    // The guard has answered: the retry thread has nothing more to send.
    _joined.set();
    g_guardPort = data.getValue<int>("processport");
    Poco::JSON::Object query;
    query.set("processpath", "");
    query.set("myport", g_ownPort.load());
    query.set("processname", kProcessName);
    query.set("queryprocessname", kServiceName);
    SendToLocalPort("queryport", kQueryPortId, query, g_guardPort.load());
}

void GuardLink::OnPortAnswer(const Poco::JSON::Object& data, int senderPort) {
    if (!FromGuard("port answer", senderPort)) {
        return;
    }
    const std::string name = data.getValue<std::string>("processname");
    const int port = data.getValue<int>("processport");
    if (name == kServiceName && port != 0) {
        g_servicePort = port;
    }
}
