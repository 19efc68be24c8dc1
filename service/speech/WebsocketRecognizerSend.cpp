// The send side of the recognizer: the dispatcher that hands a send task to
// the pool every 30 ms, and the task that takes one frame of at most 640
// samples from the audio queue to the engine.
#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <new>
#include <system_error>
#include <vector>

#include "common/log/LogFront.h"
#include "platform/TickCount.h"
#include "service/core/processes/PeerPorts.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionState.h"
#include "service/speech/RecognizerAudio.h"
#include "service/speech/WebsocketRecognizer.h"

namespace {

constexpr int kFrameSamples = 640;
constexpr std::uint32_t kUnusableReportMs = 1000;

// Passes one frame to the engine that SetEngineType selected.
int SendAudioToEngine(SpeechEngine* engine, const std::uint8_t* bytes, int length) {
    switch (CaptionState::sendEngineType.load()) {
        case 1:
            return engine != nullptr ? engine->SendAudio(bytes, length) : 0;
        case 0:
        case 2:
            if (engine != nullptr) engine->SendAudio(bytes, length);
            return 0;
        default:
            return 0;
    }
}

void SendNetStatus(const char* req, int status) {
    Poco::JSON::Object data;
    data.set("status", status);
    CaptionForwarding::SendUiNotice(req, 60001, data, WebClientPort);
}

}  // namespace

int WebsocketRecognizer::StartSendThread() {
    if (_sendThread.HasThreads()) StopSendThread();
    _sendStarted = std::make_unique<platform::Event>(platform::Event::Reset::Manual);
    // Reset here, not in the thread: a stop right after the start must not
    // be undone by the thread's own start.
    _sendStop.reset();
    try {
        _sendThread.Rearm();
        _sendThread.Start([this] { SendDispatchThread(); });
    } catch (const std::system_error& e) {
        Log::Error("send thread: ", e.what());
        _sendStarted.reset();
        return -1;
    }
    _sendStarted->wait();
    return 0;
}

int WebsocketRecognizer::StopSendThread() {
    if (!_sendThread.HasThreads()) return -1;
    if (!_sendStarted) return 0;
    _sendStarted->wait();
    _sendStarted.reset();
    _sendStop.set();
    _sendThread.Stop();
    return 0;
}

void WebsocketRecognizer::SendDispatchThread() {
    _sendStarted->set();
    while (Running() && !_sendStop.wait(30)) {
        try {
            _sendPool.start(*_sendTask);
        } catch (const Poco::NoThreadAvailableException&) {
            _sendPool.collect();
            Log::Info("CreateThread exception NoThreadAvailable exception thrown");
            _poolExhausted.set();
        } catch (const std::exception&) {
            Log::Info("wrong exception thrown");
        }
    }
    _sendPool.joinAll();
    Log::Info("Thread pool stopall end");
}

bool WebsocketRecognizer::MayReportUnusable() {
    const std::uint32_t now = platform::TickCount::now();
    if (_unusableReported && now - _lastUnusableReport < kUnusableReportMs) return false;
    _unusableReported = true;
    _lastUnusableReport = now;
    return true;
}

void WebsocketRecognizer::SendAudioFrame() {
    // Held from taking the frame to the end of its send: frames reach the
    // engine one at a time and in queue order.
    std::lock_guard sendLock(_sendMutex);
    int samples = kFrameSamples;
    const int queued = RecognizerAudio::GetLength();
    if (queued == 0) return;
    if (queued < 2 * samples) {
        samples = queued / 2;
        if (samples == 0) return;
    }
    std::vector<std::uint8_t> frame;
    try {
        frame.resize(static_cast<std::size_t>(2 * samples));
    } catch (const std::bad_alloc& e) {
        Log::Error("thread_send_rec_data_min", e.what());
        return;
    }
    const int length = RecognizerAudio::Read(frame.data(), 2 * samples);
    if (length == 0) return;

    // While no engine can take audio every task would report it; once a
    // second is enough for the restart it asks for, and the frame is dropped.
    const int kind = CaptionState::engineKind;
    const bool running = Running();
    const std::shared_ptr<SpeechEngine> engine = Engine();
    const bool clientReady = engine && CaptionState::tokenReady;
    if (kind == -1 && running) {
        if (MayReportUnusable()) CaptionForwarding::PostRecognizerCode(10);
        return;
    }
    if (kind == 1 && !engine && running) {
        if (MayReportUnusable()) CaptionForwarding::PostRecognizerCode(10);
        return;
    }
    if (kind == 2 && !clientReady && running) {
        if (MayReportUnusable()) {
            SendNetStatus("CenterNetStatus", 0);
            CaptionForwarding::PostRecognizerCode(10);
        }
        return;
    }
    if (kind == 0) {
        if (CaptionState::localStream && !clientReady && running) {
            if (MayReportUnusable()) {
                SendNetStatus("LocalNetStatus", 0);
                CaptionForwarding::PostNetState(1);
            }
        } else if (!CaptionState::localStream) {
            if (!clientReady && running) {
                if (MayReportUnusable()) {
                    CaptionForwarding::PostNetState(1);
                    CaptionForwarding::PostRecognizerCode(10);
                }
                return;
            }
            CaptionState::localStream = true;
        }
    }

    try {
        SendAudioToEngine(engine.get(), frame.data(), length);
    } catch (const Poco::TimeoutException&) {
        if (_poolExhausted.wait(10)) CaptionForwarding::PostRecognizerCode(10);
    } catch (const Poco::Net::NetException& e) {
        const int code = e.code();
        if (engine && CaptionState::sendEngineType == 1 && code != 0 && code != 10035 && code != 10060) {
            Log::Info("websocket send data fail:", code, e.displayText());
            CaptionForwarding::PostRecognizerCode(10);
        }
    } catch (const std::exception& e) {
        Log::Info("websocket send data fail:", e.what());
    }
}
