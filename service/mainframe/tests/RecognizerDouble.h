#pragma once

#include <string>
#include <vector>

#include "common/log/LogFront.h"
#include "service/speech/Recognizer.h"

// A recognizer for the main window's parts on their own: it keeps what the
// parts set and logs its start, and takes no sound.
class RecognizerDouble : public Recognizer {
public:
    // What the parts asked for, in order: "start LANGUAGE HOTID AUDIOON",
    // "stop RESTART", "offline-start", "offline-end", "check KIND".
    std::vector<std::string> calls;

    int Init(int) override { return 0; }
    int Start(RecognizerStartParams params) override {
        calls.push_back("start " + std::to_string(params.language) + " " + params.hotWordId + " " +
                        (params.audioOn ? "1" : "0"));
        _started = true;
        _paused = false;
        _language = params.language;
        Log::Info("recognizer started: language ", params.language, " hotId ", params.hotWordId, " mic ",
                  params.micConnected, " offline ", params.offlineOnly, " source ", _audioSourceType);
        return 0;
    }
    int Stop(bool restart) override {
        calls.push_back(std::string("stop ") + (restart ? "1" : "0"));
        _started = false;
        _paused = false;
        return 0;
    }
    void SetEngineType(int) override {}
    bool RestartSession(int, int) override { return false; }
    bool HandleError(int) override { return false; }
    void Pause() override { _paused = true; }
    void Resume() override { _paused = false; }
    void StartOfflineAudio(std::string, int, std::int64_t) override { calls.push_back("offline-start"); }
    void EndOfflineAudio(int, std::int64_t, int) override { calls.push_back("offline-end"); }
    // The lesson's offline statistics, as the recognizer keeps them.
    void SetOffline(int count, double ms) {
        _offlineCount = count;
        _offlineMs = ms;
    }
    void SetAudioEnabled(bool) override {}
    // "check KIND"; answers `engineCheck`.
    int CheckEngine(int kind) override {
        calls.push_back("check " + std::to_string(kind));
        return engineCheck;
    }
    int engineCheck = 0;
    int SetAudioSourceType(int type) override {
        _audioSourceType = type;
        return 0;
    }

    int GetAudioSourceType() const { return _audioSourceType; }

private:
    std::atomic<int> _audioSourceType{0};
};
