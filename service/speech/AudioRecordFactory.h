#pragma once

#include <functional>
#include <memory>

#include "service/speech/AudioRecord.h"

// Makes the captions' audio sources by type: 0 the microphone
// (MscAudioRecord), 3 the audio round-trip test, 4 the computer's sound
// (RenderAudioCapture); null for any other type. A new object each call,
// owned by the caller.
class AudioRecordFactory {
public:
    static constexpr int kMicrophone = 0;
    static constexpr int kRoundTrip = 3;
    static constexpr int kSystemSound = 4;

    static std::unique_ptr<AudioRecord> Create(int type);

    // The round-trip test lives with the devices, which build on the
    // captions: they hand its maker in at start-up.
    using Maker = std::function<std::unique_ptr<AudioRecord>()>;
    static void SetRoundTripMaker(Maker maker);
};
