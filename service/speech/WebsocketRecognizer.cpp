#include "service/speech/WebsocketRecognizer.h"

#include <Poco/RunnableAdapter.h>
#include <Poco/Util/TimerTaskAdapter.h>

#include <chrono>
#include <thread>

#include "common/log/LogFront.h"
#include "platform/TickCount.h"
#include "service/speech/AudioRecordFactory.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionState.h"
#include "service/speech/CloudWebsocket.h"
#include "service/speech/GrpcAPIClient.h"
#include "service/speech/RecognizerAudio.h"
#include "service/speech/SpeechEngineConnector.h"

namespace {

// Errors a restart reconnects for: the recognizer's own "the engine cannot
// take audio" (10), 11, and the socket errors not a socket, connection
// aborted, connection reset and timed out.
bool IsConnectionError(int error) {
    switch (error) {
        case 10:
        case 11:
        case 10038:
        case 10053:
        case 10054:
        case 10060:
            return true;
        default:
            return false;
    }
}

}  // namespace

WebsocketRecognizer* WebsocketRecognizer::GetInstance() {
    static WebsocketRecognizer* const instance = new WebsocketRecognizer;  // lives as long as the process
    return instance;
}

WebsocketRecognizer::WebsocketRecognizer()
    : _connector(std::make_shared<SpeechEngineConnector>(std::make_shared<GrpcAPIClientMaker>())),
      _sendTask(
          std::make_unique<Poco::RunnableAdapter<WebsocketRecognizer>>(*this, &WebsocketRecognizer::SendAudioFrame)) {
    InstallClientTlsContext();
    CaptionForwarding::StartThread();
}

int WebsocketRecognizer::Init(int strategy) {
    CaptionState::engineKind = strategy;
    return 0;
}

void WebsocketRecognizer::SetEngineConnector(std::shared_ptr<EngineConnector> connector) {
    std::lock_guard lock(_engineMutex);
    _connector = std::move(connector);
}

void WebsocketRecognizer::SetAPIClientMaker(std::shared_ptr<APIClientMaker> maker) {
    SetEngineConnector(std::make_shared<SpeechEngineConnector>(std::move(maker)));
}

int WebsocketRecognizer::StartReceiveThread() {
    const std::shared_ptr<SpeechEngine> engine = Engine();
    return engine && !engine->StartReceiving() ? -1 : 0;
}

int WebsocketRecognizer::StopReceiveThread() {
    if (const std::shared_ptr<SpeechEngine> engine = Engine()) engine->StopReceiving();
    return 0;
}

bool WebsocketRecognizer::HasEngine() { return Engine() != nullptr; }

std::shared_ptr<SpeechEngine> WebsocketRecognizer::Engine() {
    std::lock_guard lock(_engineMutex);
    return _engine;
}

int WebsocketRecognizer::Start(RecognizerStartParams params) {
    std::lock_guard session(_sessionMutex);
    _offlineOnly = params.offlineOnly;
    _micConnected = params.micConnected;
    CaptionState::audioAccepted = true;
    if (!params.audioOn) {
        CaptionState::audioAccepted = false;
        CaptionState::offlineAllowed = false;
    }
    _startTick = platform::TickCount::now();
    _offlineEndTick = _startTick.load();
    Log::Info("m_isOffLineRecord:", params.offlineOnly ? 1 : 0, "  m_connectStatus", params.micConnected ? 1 : 0);
    if (!_audioRecord) _audioRecord = AudioRecordFactory::Create(_audioSourceType);
    if (!_audioRecord) {
        Log::Error("audio record start error:", "no source of type ", _audioSourceType.load());
        return -2;
    }
    const WAVEFORMATEX format = CaptionAudioFormat();
    const auto startSource = [&] {
        Log::Info("m_AudioRecord->Start()---begin");
        const int result = _audioRecord->Start(-1, &format, &OnRecognizerAudio, this, params.micConnected,
                                               params.offlineOnly, params.audioOn);
        if (result != 0) Log::Error("audio record start error:", result);
        return result;
    };

    if (params.offlineOnly) {
        startSource();
        Log::Info("m_AudioRecord->Start()---end");
        _started = true;
        _paused = false;
        _audioRecord->SetPaused(false);
        return -2;
    }

    RecognizerAudio::Clear();
    _language = params.language;
    _hotWordId = params.hotWordId;
    _offlineCount = 0;
    _offlineMs = 0;
    CaptionState::offlineRecording = false;
    Log::Info("start listen\n");
    ConnectEngine();
    CaptionState::localStream = false;
    _started = true;
    _paused = false;
    _audioRecord->SetPaused(false);
    if (startSource() != 0) {
        // The session stays started: a source that starts only once enabled
        // (the audio round trip) runs from SetAudioEnabled, and Stop ends it.
        // Its engine connection is not kept open meanwhile.
        CloseEngineConnection();
        return -2;
    }
    Log::Info("m_AudioRecord->Start()---end");
    if (StartSendThread() != 0 || StartReceiveThread() != 0) {
        AbandonStart();
        return -1;
    }
    const int kind = CaptionState::engineKind;
    if (kind == -1) {
        Log::Info("MscStrat none");
        CaptionForwarding::PostNetState(1);
    }
    return kind;
}

void WebsocketRecognizer::AbandonStart() {
    // Nothing of the failed start stays: the next start finds the
    // recognizer stopped and chooses its engine afresh.
    _started = false;
    _paused = false;
    CaptionState::audioAccepted = false;
    StopSendThread();
    StopReceiveThread();
    RecognizerAudio::Clear();
    if (_audioRecord && _audioRecord->IsStarted()) _audioRecord->Stop();
    _audioRecord.reset();
    CloseEngineConnection();
    CaptionState::localEngineTried = false;
    CaptionState::engineKind = -1;
    SetEngineType(-1);
}

int WebsocketRecognizer::Stop(bool restart) {
    std::lock_guard session(_sessionMutex);
    _restartPending = false;
    Log::Info("m_isOffLineRecord:", _offlineOnly ? 1 : 0, "  m_connectStatus", _micConnected ? 1 : 0);
    if (_offlineOnly) {
        if (_audioRecord && _audioRecord->IsStarted() && _audioRecord->Stop() != 0) {
            Log::Error("audio record end error:");
        }
        _audioRecord.reset();
        _started = false;
        _paused = false;
        return 0;
    }
    _started = false;
    CaptionState::localStream = false;
    _paused = false;
    CaptionState::audioAccepted = false;
    if (!restart) CaptionState::offlineAllowed = false;
    StopSendThread();
    StopReceiveThread();
    RecognizerAudio::Clear();
    Log::Debug("begin to close audio");
    if (_audioRecord && _audioRecord->IsStarted()) {
        try {
            _audioRecord->Stop();
        } catch (const std::exception& e) {
            Log::Error("Stop m_AudioRecord exception:", e.what());
        }
    }
    CloseEngineConnection();
    Log::Info("end record close websocket:");
    _audioRecord.reset();
    Log::Debug("end to close audio");
    if (restart) return 0;
    CaptionState::localEngineTried = false;
    CaptionState::engineKind = -1;
    SetEngineType(-1);
    return 0;
}

void WebsocketRecognizer::SetEngineType(int kind) { CaptionState::sendEngineType = kind; }

bool WebsocketRecognizer::RestartSession(int error, int) {
    std::lock_guard session(_sessionMutex);
    _poolExhausted.reset();
    if (_audioRecord && !_audioRecord->IsStarted()) {
        Log::Info("qorv_Velmaro::msc is not running : ", _started ? 1 : 0);
        _restartCounter = 0;
        return false;
    }
    if (!_started || _paused) return false;
    const std::uint32_t now = platform::TickCount::now();
    if (_lastRestartTime != 0) {
        if (CaptionState::offlineRecording) return false;
        const std::uint32_t since = now - _lastRestartTime;
        if (since < kRestartSpacingMs) {
            // Too soon after the last one: the restart waits for the spacing
            // on the timer's thread (never here, where results wait), so
            // the engine needs to ask only once. A connection error outranks
            // another error that came meanwhile.
            if (!_restartPending || IsConnectionError(error)) _pendingRestartError = error;
            if (!_restartPending) {
                _restartPending = true;
                const Poco::Util::TimerTask::Ptr task = new Poco::Util::TimerTaskAdapter<WebsocketRecognizer>(
                    *this, &WebsocketRecognizer::RunPendingRestart);
                _restartTimer.schedule(
                    task, Poco::Clock() + static_cast<Poco::Clock::ClockDiff>((kRestartSpacingMs - since) * 1000));
            }
            return true;
        }
    }
    _lastRestartTime = now;
    if (IsConnectionError(error)) Reconnect();
    return true;
}

void WebsocketRecognizer::RunPendingRestart(Poco::Util::TimerTask&) {
    std::lock_guard session(_sessionMutex);
    if (!_restartPending) return;  // a stop or pause came first
    _restartPending = false;
    if ((_audioRecord && !_audioRecord->IsStarted()) || !_started || _paused || CaptionState::offlineRecording) {
        return;
    }
    _lastRestartTime = platform::TickCount::now();
    if (IsConnectionError(_pendingRestartError)) Reconnect();
}

void WebsocketRecognizer::Reconnect() {
    _paused = true;
    StopSendThread();
    StopReceiveThread();
    RecognizerAudio::Clear();
    CloseEngineConnection();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ConnectEngine();
    _paused = false;
    StartSendThread();
    StartReceiveThread();
}

bool WebsocketRecognizer::HandleError(int error) { return RestartSession(error, ++_restartCounter); }

void WebsocketRecognizer::Pause() {
    std::lock_guard session(_sessionMutex);
    _restartPending = false;
    if (_offlineOnly) {
        if (_audioRecord) _audioRecord->SetPaused(true);
        _paused = true;
        return;
    }
    try {
        CaptionState::audioAccepted = false;
        if (_audioRecord) _audioRecord->SetPaused(true);
        _paused = true;
        CaptionState::localEngineTried = false;
        StopSendThread();
        StopReceiveThread();
        RecognizerAudio::Clear();
        CloseEngineConnection();
        Log::Info("pause  record  websocket close:");
    } catch (const std::exception& e) {
        Log::Info("pause record exception", e.what());
    }
}

void WebsocketRecognizer::Resume() {
    std::lock_guard session(_sessionMutex);
    try {
        CaptionState::audioAccepted = true;
        if (_audioRecord) _audioRecord->SetPaused(false);
        if (_offlineOnly) {
            _paused = false;
            return;
        }
        ConnectEngine();
        _paused = false;
        CaptionState::localStream = false;
        StartSendThread();
        StartReceiveThread();
    } catch (const std::exception& e) {
        Log::Info("resume record exception", e.what());
    }
}

void WebsocketRecognizer::SetAudioEnabled(bool enabled) {
    std::lock_guard session(_sessionMutex);
    CaptionState::audioAccepted = enabled;
    if (_audioRecord) _audioRecord->SetEnabled(enabled);
}

int WebsocketRecognizer::CheckEngine(int kind) {
    if (kind == 0 || kind == 2) {
        // The streaming client of the session answers for itself.
        const std::shared_ptr<SpeechEngine> engine = Engine();
        if (engine && engine->Kind() != 1) return engine->IsConnected() ? 1 : 0;
    }
    std::shared_ptr<EngineConnector> connector;
    {
        std::lock_guard lock(_engineMutex);
        connector = _connector;
    }
    return connector ? connector->CheckEngine(kind) : 0;
}

int WebsocketRecognizer::SetAudioSourceType(int type) {
    _audioSourceType = type;
    return 0;
}

void WebsocketRecognizer::ConnectEngine() {
    std::shared_ptr<EngineConnector> connector;
    {
        std::lock_guard lock(_engineMutex);
        connector = _connector;
    }
    const int previous = CaptionState::engineKind;
    std::shared_ptr<SpeechEngine> engine;
    if (connector) engine = connector->Connect(previous, GetEngineRange(), _language, _hotWordId);
    _engineConnected = engine != nullptr;
    {
        std::lock_guard lock(_engineMutex);
        _engine = engine;
    }
    if (previous == -1) {
        // A first start: the walk's outcome, whatever it is.
        const int kind = engine ? engine->Kind() : -1;
        CaptionState::engineKind = kind;
        SetEngineType(kind);
        Log::Info("tell UI Engine result ", kind);
        CaptionForwarding::TellEngineResult(kind);
        return;
    }
    // A reconnect keeps the engine kind even when it failed.
    if (engine) SetEngineType(engine->Kind());
    Log::Info("tell UI Engine result--- ", _engineConnected ? 1 : 0, " ", previous);
    if (_engineConnected) {
        CaptionForwarding::TellEngineResult(previous);
    } else {
        CaptionForwarding::PostNetState(1);
    }
}

void WebsocketRecognizer::CloseEngineConnection() {
    std::shared_ptr<SpeechEngine> engine;
    {
        std::lock_guard lock(_engineMutex);
        engine = std::move(_engine);
    }
    if (!engine) return;
    try {
        engine->Close();
    } catch (const std::exception& e) {
        Log::Error("websocket close exception:", e.what());
    }
}

void OnNeterr() {
    Log::Info("OnNeterr");
    CaptionForwarding::PostNetState(1);
}

void OnNetOk() {
    Log::Info("OnNetOk");
    if (CaptionState::engineKind == -1 && !WebsocketRecognizer::GetInstance()->HasEngine()) return;
    CaptionForwarding::PostNetState(0);
}
