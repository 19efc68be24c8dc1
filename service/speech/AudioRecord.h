#pragma once

#include <cstdint>

#include "audio/capture/CaptureFormat.h"

// The PCM format a source is asked for (a wave format description).
using WAVEFORMATEX = lumo::audio::CaptureFormat;

// One block of a source: 16-bit signed little-endian samples (mono at 16000 Hz
// from every source of the captions). Runs on the source's capture thread; the
// bytes are valid during the call only, so a consumer queues or hands them on.
using AudioDataCallback = void (*)(const void* bytes, std::uint32_t byteCount, void* user);

// An audio source of the captions: delivers PCM blocks to one consumer,
// tells the audio-wave display whether the teacher speaks, and can be paused
// and enabled. Made by AudioRecordFactory.
class AudioRecord {
public:
    virtual ~AudioRecord() = default;

    // 0, or a negative code of the step that failed. device -1 is the default
    // device; a null format asks for 16000 Hz mono 16-bit. warnNotMaker: warn
    // once when the maker's microphone is plugged in but not the default;
    // quiet: capture and measure without delivering blocks or level notices;
    // noWatcher: no device watcher.
    virtual int Start(int device, const WAVEFORMATEX* format, AudioDataCallback callback, void* user, bool warnNotMaker,
                      bool quiet, bool noWatcher) = 0;
    // Stops capturing and releases the device and threads; may start again.
    virtual int Stop() = 0;
    virtual bool IsStarted() = 0;
    // A paused source keeps its device open but delivers no blocks and no level
    // notices; both directions clear the level statistics.
    virtual int SetPaused(bool paused) = 0;
    virtual bool SetEnabled(bool enabled) = 0;

protected:
    AudioRecord() = default;
    AudioRecord(const AudioRecord&) = delete;
    AudioRecord& operator=(const AudioRecord&) = delete;
};

// The 16000 Hz mono 16-bit format the captions ask every source for.
WAVEFORMATEX CaptionAudioFormat();
