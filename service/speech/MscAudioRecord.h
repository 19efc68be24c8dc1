#pragma once

#include <atomic>

#include "platform/WorkerThreads.h"
#include "service/speech/AudioRecord.h"

// The microphone as a caption source (AudioRecordFactory type 0): the
// default capture device in 40 ms blocks of 16-bit PCM on a recorder thread,
// every block to the consumer, the speaking state to the audio-wave display
// (threshold "minVolumValue"), and, once per start, the warning
// "notQorvane" to the service when the maker's microphone is plugged in but
// another one is the default.
//
// The capture itself is one process-wide state that every object shares
// (one microphone capture at a time); paused and enabled live there too, so
// they carry over to the next start.
class MscAudioRecord : public AudioRecord {
public:
    MscAudioRecord() = default;
    ~MscAudioRecord() override;

    // 0; -3 without a capture record, -2 for a device that is not there, -6
    // when the sound server cannot be reached, -32 for a format other than
    // 16 kHz mono 16-bit.
    int Start(int device, const WAVEFORMATEX* format, AudioDataCallback callback, void* user, bool warnNotMaker,
              bool quiet, bool noWatcher) override;
    int Stop() override;
    bool IsStarted() override { return _started; }
    // 1; clears the level statistics.
    int SetPaused(bool paused) override;
    // true; the device watcher waits for it.
    bool SetEnabled(bool enabled) override;

private:
    void WatchDevice();

    std::atomic<bool> _started{false};
    platform::WorkerThreads _watcher;
};

// Whether the microphones pass the maker's check: no maker microphone
// ("Qorvane" in its name) is plugged in, or one is the default.
bool MakerMicrophoneCheck();
