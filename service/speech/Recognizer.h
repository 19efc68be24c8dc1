#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The service's caption recognizer: it takes the microphone's or the
// computer's sound while a lesson is recorded and reports what was said
// through the event hub's RecognizerResultEvent. The main window starts
// and stops it for the web-page client and asks it about the lesson's
// offline audio when a recording ends.
//
// Operations are called from the UDP receive thread, the recording start
// preparation and the main window's thread; the flags and the language are
// atomics, the engine range has its own lock.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    virtual int Init(int option) = 0;
    // Starts the audio source and the recognition session. Language 3 or 4
    // is English, every other Chinese; only the part of the hot-word id
    // before its first comma counts.
    virtual int Start(int language, std::string hotWordId, bool micConnected, bool offlineMode, bool option) = 0;
    virtual int Stop(bool option) = 0;
    // Counts an engine error; true when the recognizer takes care of it.
    virtual bool HandleError(int error) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The lesson's offline MP3 file.
    virtual void StartOfflineAudio(std::string folder, int recordedMs, std::int64_t epochMs) = 0;
    virtual void EndOfflineAudio(int recordedMs, std::int64_t epochMs, int option) = 0;
    // Lets the audio source deliver (true) or not.
    virtual void SetAudioEnabled(bool enabled) = 0;
    // 0 microphone, 4 the computer's sound; counts from the next start.
    virtual void SetAudioSourceType(int type) = 0;
    // Whether the engine of that kind can be used (0: the local engine).
    virtual int CheckEngine(int kind) = 0;
    // 0 when the lesson's offline share is acceptable, 2 when it is not.
    virtual int CheckOfflineRatio(double recordedMs) = 0;

    bool IsStarted() const { return _started; }
    bool IsPaused() const { return _paused; }
    int GetLanguage() const { return _language; }
    void SetLanguage(int language) { _language = language; }
    int GetOfflineCount() const { return _offlineCount; }
    void SetEngineRange(std::vector<int> range);
    std::vector<int> GetEngineRange() const;

protected:
    Recognizer() = default;

    std::atomic<bool> _started{false};
    std::atomic<bool> _paused{false};
    std::atomic<int> _language{2};
    std::atomic<int> _offlineCount{0};  // offline audio segments of the lesson

private:
    mutable std::mutex _rangeMutex;
    std::vector<int> _engineRange;  // guarded by _rangeMutex: the engine ids allowed
};
