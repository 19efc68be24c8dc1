#pragma once

#include <Poco/JSON/Object.h>
#include <Poco/Runnable.h>
#include <Poco/ThreadPool.h>
#include <Poco/Timer.h>
#include <Poco/Util/Timer.h>
#include <Poco/Util/TimerTask.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/Event.h"
#include "platform/WorkerThreads.h"
#include "service/speech/APIClient.h"
#include "service/speech/Recognizer.h"
#include "service/speech/SpeechEngine.h"

// The service's caption engine (RecognizerFactory type 1): 16 kHz mono PCM
// from the microphone or the computer's sound goes through the audio queue
// to the engine that the connect step chose; results, network states and
// access tokens come back through the forwarding thread (CaptionForwarding).
//
// Threads: the command thread (Start, Stop, Pause, Resume, the setters), the
// source's capture thread (OnRecognizerAudio), the send dispatcher, which
// hands a send task to a pool every 30 ms, and the forwarding thread, where
// HandleError and so RestartSession run; a restart asked too soon after the
// last one runs later on the restart timer's thread. One object for the
// process, never destroyed.
class WebsocketRecognizer : public Recognizer {
public:
    // Restarts are at least this far apart.
    static constexpr std::uint32_t kRestartSpacingMs = 2000;

    static WebsocketRecognizer* GetInstance();

    int Init(int strategy) override;
    // -2 when offline only or the source failed, -1 when the send thread
    // failed, else the engine kind (-1 when none connected).
    int Start(RecognizerStartParams params) override;
    int Stop(bool restart) override;
    void SetEngineType(int kind) override;
    bool RestartSession(int error, int attempt) override;
    bool HandleError(int error) override;
    void Pause() override;
    void Resume() override;
    void StartOfflineAudio(std::string folder, int startTime, std::int64_t absoluteStartTime) override;
    void EndOfflineAudio(int endTime, std::int64_t absoluteEndTime, int last) override;
    void SetAudioEnabled(bool enabled) override;
    int CheckEngine(int kind) override;
    int SetAudioSourceType(int type) override;

    // Who connects the engines (the cloud websocket and, once a maker of
    // streaming clients is set, the local and the center engine, unless
    // replaced); null: none connects.
    void SetEngineConnector(std::shared_ptr<EngineConnector> connector);
    // The maker of the local and the center engine's streaming clients:
    // the engines then connect through a new SpeechEngineConnector.
    void SetAPIClientMaker(std::shared_ptr<APIClientMaker> maker);
    // An engine connection is open.
    bool HasEngine();
    // On the forwarding thread, for every network state (5027): the first
    // loss while offline files are allowed tells the service's own port
    // "offLine" and asks for a reconnect every 2000 ms until "onLine".
    void OnLocalNetState(bool lost);

    int StartSendThread();
    int StopSendThread();
    // The engine's own receive thread (the cloud websocket's): -1 when it
    // cannot start.
    int StartReceiveThread();
    int StopReceiveThread();

private:
    WebsocketRecognizer();

    void SendDispatchThread();
    // One send task, on a pool thread.
    void SendAudioFrame();
    // The engine cannot take audio: report it, at most once a second.
    bool MayReportUnusable();
    void ConnectEngine();
    void CloseEngineConnection();
    // The engine connection made anew; under _sessionMutex.
    void Reconnect();
    // A restart that waited for the spacing (the restart timer's thread).
    void RunPendingRestart(Poco::Util::TimerTask& task);
    // A start that failed half-way: back to stopped, the engine released.
    void AbandonStart();
    std::shared_ptr<SpeechEngine> Engine();
    void OnOfflineTimer(Poco::Timer& timer);
    bool Running() const { return _started && !_paused; }

    // Start, Stop, Pause, Resume, SetAudioEnabled and a restart (on the
    // forwarding thread) one at a time: they share the source, the engine
    // and the send dispatcher.
    std::mutex _sessionMutex;
    std::atomic<int> _restartCounter{0};
    // Guarded by _sessionMutex: when the last restart ran (0 never), and a
    // restart asked within the spacing, kept for the restart timer with the
    // error it is for.
    std::uint32_t _lastRestartTime = 0;
    bool _restartPending = false;
    int _pendingRestartError = 0;
    Poco::Util::Timer _restartTimer;
    std::atomic<bool> _offlineOnly{false};
    std::atomic<bool> _micConnected{false};
    std::atomic<int> _audioSourceType{0};
    // The last connect step reached its engine.
    std::atomic<bool> _engineConnected{false};

    // Offline audio: the network notices' state, the retry timer and the
    // report of the open file (the command thread's).
    std::atomic<bool> _localOfflineNotified{false};
    Poco::Timer _retryTimer{0, 0};
    std::atomic<std::uint32_t> _startTick{0};
    std::atomic<std::uint32_t> _offlineEndTick{0};
    std::mutex _offlineMutex;  // guards the three below
    std::string _offlinePath;
    Poco::JSON::Object _offlineReport;
    int _offlineStartTime = 0;

    std::mutex _engineMutex;  // guards _engine and _connector
    std::shared_ptr<SpeechEngine> _engine;
    std::shared_ptr<EngineConnector> _connector;

    // The send dispatcher and its pool; one send lock keeps frames in order:
    // a task holds it from taking its frame to the end of its send.
    Poco::ThreadPool _sendPool{8, 30, 60};
    std::unique_ptr<Poco::Runnable> _sendTask;
    std::mutex _sendMutex;
    platform::WorkerThreads _sendThread;
    std::unique_ptr<platform::Event> _sendStarted;
    platform::Event _sendStop{platform::Event::Reset::Manual};
    platform::Event _poolExhausted{platform::Event::Reset::Auto};
    std::atomic<std::uint32_t> _lastUnusableReport{0};
    std::atomic<bool> _unusableReported{false};
};

// The web-page client's network notices, for the forwarding thread: lost
// always, back only while an engine is in use.
void OnNeterr();
void OnNetOk();

// One block of audio into the open offline MP3 file (the capture thread's):
// 0, or -1 when none is open.
int WriteOfflineAudio(const void* bytes, std::uint32_t length);
