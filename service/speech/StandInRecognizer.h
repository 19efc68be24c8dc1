#pragma once

#include "service/speech/Recognizer.h"

// The recognizer until the engines are built: it keeps the states that
// the main window asks for (started, paused, audio source, audio enabled)
// and logs its start and stop, but takes no sound and reports nothing. A
// lesson recorded with it has no offline audio.
class StandInRecognizer : public Recognizer {
public:
    int Init(int option) override;
    // 0, or 3 when it runs already.
    int Start(int language, std::string hotWordId, bool micConnected, bool offlineMode, bool option) override;
    // 0, or 3 when it does not run.
    int Stop(bool option) override;
    bool HandleError(int error) override;
    void Pause() override { _paused = true; }
    void Resume() override { _paused = false; }
    void StartOfflineAudio(std::string folder, int recordedMs, std::int64_t epochMs) override;
    void EndOfflineAudio(int recordedMs, std::int64_t epochMs, int option) override;
    void SetAudioEnabled(bool enabled) override { _audioEnabled = enabled; }
    void SetAudioSourceType(int type) override { _audioSourceType = type; }
    int CheckEngine(int kind) override;
    int CheckOfflineRatio(double recordedMs) override;

    bool IsAudioEnabled() const { return _audioEnabled; }
    int GetAudioSourceType() const { return _audioSourceType; }

private:
    std::atomic<bool> _audioEnabled{false};
    std::atomic<int> _audioSourceType{0};
};
