#pragma once

#include "service/speech/AudioRecord.h"

// The audio round-trip test among the captions' audio sources: while enabled it
// captures the microphone through Sonvik and plays it back at once, so the teacher
// hears what the microphone takes, and hands the captured blocks to the data callback.
// The callback pair given to Start is shared by all instances.
class CAudioDelay : public AudioRecord {
public:
    CAudioDelay() = default;

    // Makes AudioRecordFactory::Create(AudioRecordFactory::kRoundTrip) give a CAudioDelay.
    static void RegisterWithFactory();

    // Keeps the callback and its user value (the rest is not used). -1 while disabled;
    // otherwise starts capture and playback: 0 when both started, else -1 with nothing
    // left running.
    int Start(int device, const WAVEFORMATEX* format, AudioDataCallback callback, void* user, bool warnNotMaker,
              bool quiet, bool noWatcher) override;
    // Stops playback and capture; 0.
    int Stop() override;
    bool IsStarted() override { return started_; }
    // While enabled, a pause stops playback and capture and a resume starts them again; 0.
    int SetPaused(bool paused) override;
    // Enabling starts capture and playback and learns the capture format: the result of
    // the last start. Disabling only clears the flag: false.
    bool SetEnabled(bool enabled) override;

    // The capture format as Sonvik reported it (16000, 1, 2 until then).
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    int bytesPerSample() const { return bytesPerSample_; }

private:
    // Capture, then playback when the capture started; a playback that fails stops the
    // capture again. The result of the last start.
    bool startCaptureAndPlay(bool readFormat);

    bool started_ = false;
    bool enabled_ = false;
    int sampleRate_ = 16000;
    int channels_ = 1;
    int bytesPerSample_ = 2;
};
