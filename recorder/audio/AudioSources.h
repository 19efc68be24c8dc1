#pragma once

#include <memory>

#include "recorder/audio/IAudioMixer.h"
#include "recorder/audio/IAudioRecord.h"
#include "recorder/audio/IDSoundRecorder.h"
#include "recorder/base/ByteBuffer.h"

namespace scrivo {

// Where the MP4 sink gets its sound sources and its mixer. A null result means the
// source is not available in this build; the sink then records without it.
std::unique_ptr<IAudioRecord> createMicrophoneRecord();
std::unique_ptr<IAudioRecord> createSystemSoundRecord();
std::unique_ptr<IDSoundRecorder> createWaveInRecorder();
std::unique_ptr<IDSoundRecorder> createFileSource(const ByteBuffer& path);
std::unique_ptr<IAudioMixer> createAudioMixer();

}  // namespace scrivo
