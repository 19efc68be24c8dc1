#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WorkerThreads.h"
#include "service/events/EventArgs.h"
#include "service/speech/OfflineAudioFile.h"
#include "service/speech/Recognizer.h"

// The recognizer over the maker's speech SDK (RecognizerFactory type 2):
// the microphone's blocks go into an SDK session; the SDK's callbacks become
// RecognizerResultEvents; a session that ends with an error code is begun
// again within a two-minute window. libqorvrecSDK.so is loaded from the
// program's folder at Init; without it the recognizer does nothing and
// reports failure.
//
// The SDK calls back on a thread of its own: the callbacks only queue their
// records for the recognizer's event thread, which raises the events, so a
// restart (which destroys and initializes the SDK again) never runs on the
// SDK's thread. The event thread lives from Start to Stop: what a stopped
// session still reports is dropped.
class MscRecognizer : public Recognizer {
public:
    static MscRecognizer* GetInstance();

    // initialize's result; -1 when the library or a function is missing.
    int Init(int strategy) override;
    int Start(RecognizerStartParams params) override;
    int Stop(bool restart) override;
    void SetEngineType(int) override {}
    bool RestartSession(int error, int attempt) override;
    bool HandleError(int error) override;
    void Pause() override;
    void Resume() override;
    void StartOfflineAudio(std::string file, int startTime, std::int64_t absoluteStartTime) override;
    void EndOfflineAudio(int endTime, std::int64_t absoluteEndTime, int last) override;
    void SetAudioEnabled(bool) override {}
    int CheckEngine(int) override { return 0; }

    // The application id, key id and secret given to every session: settings
    // "SdkAppId", "SdkKeyId" and "SdkSecret" of VELMARO_CONFIG.
    struct SessionParams {
        std::string appId;
        std::string keyId;
        std::string secret;
    };
    static SessionParams ReadSessionParams();

private:
    MscRecognizer();
    struct Library;

    int SessionStart();
    int SessionEnd();
    int StartSource();
    void BeginSession();
    static void OnAudio(const void* bytes, std::uint32_t length, void* user);
    static void OnFinishCode(int code);
    static void OnResult(const char* text);
    static void OnSessionId(const char* id);
    void Raise(std::unique_ptr<RecognizerResultEventArgs> record);
    void StartEventThread();
    // Joins the event thread, unless called on it (a handler that stops
    // the recognizer): that one ends after its handler, and the next start
    // joins it.
    void StopEventThread();
    void EventThread();

    std::unique_ptr<Library> _library;
    std::atomic<int> _attempts{0};
    std::atomic<std::uint32_t> _firstRestart{0};  // tick count; 0 none
    std::mutex _rawMutex;                         // guards _raw
    std::ofstream _raw;                           // "rec.pcm", when the debug setting asks for it
    OfflineAudioFile _offline;

    std::mutex _eventThreadMutex;  // guards _eventThread
    platform::WorkerThreads _eventThread;
    std::mutex _eventMutex;  // guards _events and _eventsStopping
    std::condition_variable _eventReady;
    std::deque<std::unique_ptr<RecognizerResultEventArgs>> _events;
    bool _eventsStopping = true;
};
