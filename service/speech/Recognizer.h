#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/speech/AudioRecord.h"

// What the main window starts a caption session with.
struct RecognizerStartParams {
    int language = 2;           // as the web-page client sends it
    std::string hotWordId;      // may be empty
    bool micConnected = false;  // the USB microphone or the smart pen: the source's warnNotMaker
    bool offlineOnly = false;   // translate type 1: the source's quiet
    // A restart for a language change: audio flows at once (the source's
    // noWatcher); a fresh start waits for SetAudioEnabled.
    bool audioOn = false;
};

// The service's caption engine: takes audio from an AudioRecord, turns speech
// into text and reports through the event hub's RecognizerResultEvent. One
// object for the life of the process, made by RecognizerFactory.
//
// Called by the main window's handlers (UDP receive thread, the recording's
// threads) and, for HandleError, by the thread that raised a result; the
// flags are atomics and the engine preference list has its own lock.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Once after creation; -1: no engine chosen yet.
    virtual int Init(int strategy) = 0;
    // Opens a session and starts the audio source.
    virtual int Start(RecognizerStartParams params) = 0;
    // Ends the session and stops the source; `restart` when a start follows.
    virtual int Stop(bool restart) = 0;
    // 0 local streaming engine, 1 cloud websocket, 2 center engine, -1 none.
    virtual void SetEngineType(int kind) = 0;
    // Tries to reopen the session after the engine reported `error`.
    virtual bool RestartSession(int error, int attempt) = 0;
    // Counts the error and restarts; true when the error is taken care of.
    virtual bool HandleError(int error) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The lesson's offline MP3 file while the network is lost.
    virtual void StartOfflineAudio(std::string folder, int startTime, std::int64_t absoluteStartTime) = 0;
    virtual void EndOfflineAudio(int endTime, std::int64_t absoluteEndTime, int last) = 0;
    // Lets audio reach the engine.
    virtual void SetAudioEnabled(bool enabled) = 0;
    // Whether the engine of that kind is usable.
    virtual int CheckEngine(int kind) = 0;
    // The AudioRecordFactory type the next start makes: 0 microphone, 4 the
    // computer's sound.
    virtual int SetAudioSourceType(int) { return 0; }

    bool IsStarted() const { return _started; }
    bool IsPaused() const { return _paused; }
    int GetLanguage() const { return _language; }
    void SetLanguage(int language) { _language = language; }
    int GetOfflineCount() const { return _offlineCount; }
    double GetOfflineMs() const { return _offlineMs; }
    void SetEngineRange(std::vector<int> range);
    std::vector<int> GetEngineRange() const;
    // After a lesson: 2 when more offline segments than "maxOffLineCount" or
    // a larger offline share than "maxOffLineRatio" percent, else 0 (equal
    // values pass). An empty lesson has no share: only the count counts.
    int CheckOfflineRatio(double recordedMs) const;

protected:
    Recognizer() = default;

    std::atomic<bool> _started{false};
    std::atomic<bool> _paused{false};
    std::atomic<int> _language{0};
    std::string _hotWordId;  // the command thread's
    std::unique_ptr<AudioRecord> _audioRecord;
    std::atomic<int> _offlineCount{0};
    std::atomic<double> _offlineMs{0};

private:
    mutable std::mutex _rangeMutex;
    std::vector<int> _engineRange;  // guarded by _rangeMutex: the engine preference list
};

// The engine preference list of the settings: VELMARO_CONFIG "EngineRange"
// split at "," when "MuEngineEnable" is 1, else empty.
std::vector<int> EngineRangeFromSettings();

// The service's recognizer, set by the main window's start-up; never null
// once the main window runs.
extern Recognizer* ServiceRecognizer;
