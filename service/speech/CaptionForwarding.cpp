#include "service/speech/CaptionForwarding.h"

#include <Poco/Net/SocketAddress.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/DebugOutput.h"
#include "platform/WorkerThreads.h"
#include "platform/window/MessageQueue.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventHub.h"
#include "service/speech/CaptionState.h"
#include "service/speech/WebsocketRecognizer.h"

namespace CaptionForwarding {
namespace {

std::atomic<platform::ThreadId> g_threadId{0};

Poco::JSON::Object Data(const char* key, const Poco::Dynamic::Var& value) {
    Poco::JSON::Object data;
    data.set(key, value);
    return data;
}

// The token goes only to a port the client itself was known by: before
// that, 55885 may be anyone's.
void SendToken(const std::string& token, int port) {
    if (!WebClientPortLearned) {
        Log::Warning("CenterToken not sent: the web-page client's port is not known yet");
        return;
    }
    SendUiNotice("CenterToken", 60001, Data("token", token), port);
}

void OnTokenStarted(const RecognizerResultEventArgs& record) {
    CaptionState::tokenReady = true;
    const int kind = CaptionState::engineKind;
    const int port = WebClientPort;
    if (kind == 2) {
        SendToken(record.GetResult(), port);
        Log::Info("center engine accesstoken");
    } else if (kind == 0) {
        SendUiNotice("LocalNetStatus", 60001, Data("status", 1), port);
        SendToken(record.GetResult(), port);
        Log::Info("send local engine status");
    }
    if (kind == 2) {
        SendUiNotice("CenterNetStatus", 60001, Data("status", 1), port);
        Log::Info("send Center engine status1");
    }
}

void Handle(const platform::Message& message) {
    auto* record = platform::PayloadOf<RecognizerResultEventArgs>(message.wParam);
    switch (message.id) {
        case kResultCode:
        case kResultText:
            if (record != nullptr) {
                EventHub::Instance()->RecognizerResultEvent().notify(WebsocketRecognizer::GetInstance(), *record);
            }
            break;
        case kNetState:
            if (record != nullptr) WebsocketRecognizer::GetInstance()->OnLocalNetState(record->GetErrorCode() == 1);
            break;
        case kTokenStarted:
            if (record != nullptr) OnTokenStarted(*record);
            break;
        case kTokenEnded:
            CaptionState::tokenReady = false;
            break;
        default:
            break;
    }
}

// CaptionForwardThread: one queue, one message at a time, until the quit
// its owner sends as the process ends.
void CaptionForwardThread(const std::shared_ptr<std::promise<void>>& ready) {
    platform::DebugOutput::write("thread fun start\n");
    platform::MessageQueue& queue = platform::MessageQueue::current();
    g_threadId = queue.threadId();
    Log::Info("fun id: ", queue.threadId());
    ready->set_value();
    platform::Message message;
    while (queue.getMessage(message)) {
        try {
            Handle(message);
        } catch (const std::exception& e) {
            Log::Error("caption forwarding: ", e.what());
        }
        message = {};  // frees the record before the next wait
    }
}

// The thread's owner: it lives as long as the process's statics and, going,
// asks the loop to quit and joins it.
class ForwardThread {
public:
    ForwardThread() {
        auto ready = std::make_shared<std::promise<void>>();
        _thread.Start([ready] { CaptionForwardThread(ready); });
        ready->get_future().wait();
    }

    ~ForwardThread() {
        if (auto queue = platform::MessageQueue::ofThread(g_threadId)) queue->postQuit(0);
        _thread.Stop();
    }

    ForwardThread(const ForwardThread&) = delete;
    ForwardThread& operator=(const ForwardThread&) = delete;

private:
    platform::WorkerThreads _thread;
};

}  // namespace

void StartThread() { static ForwardThread thread; }

platform::ThreadId ThreadId() { return g_threadId; }

bool Post(platform::MessageId id, std::unique_ptr<RecognizerResultEventArgs> record) {
    return PostTo(g_threadId, id, std::move(record));
}

bool PostTo(platform::ThreadId thread, platform::MessageId id, std::unique_ptr<RecognizerResultEventArgs> record) {
    if (platform::MessageQueue::postPayloadToThread(thread, id, record)) return true;
    record.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return false;
}

bool PostRecognizerCode(int code) {
    return Post(kResultCode, std::make_unique<RecognizerResultEventArgs>("", false, code));
}

bool PostNetState(int code) { return Post(kNetState, std::make_unique<RecognizerResultEventArgs>("", false, code)); }

void SendUiNotice(const std::string& req, int id, const Poco::JSON::Object& data, int port) {
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port & 0xFFFF)))
            .Send(UdpJsonMessage(req, id, data).ToString());
    } catch (const std::exception& e) {
        Log::Warning("notice ", req, " not sent: ", e.what());
    }
}

void TellEngineResult(int kind) {
    PostNetState(kind == -1 ? 1 : 0);
    const Poco::JSON::Object data = Data("type", kind);
    SendUiNotice("EngineType", 60001, data, WebClientPort);
    SendUiNotice("EngineType", 60001, data, ServicePort);
}

}  // namespace CaptionForwarding
