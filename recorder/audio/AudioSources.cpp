#include "recorder/audio/AudioSources.h"

#include "recorder/audio/PulseMicRecord.h"

namespace scrivo {

std::unique_ptr<IAudioRecord> createMicrophoneRecord() { return std::make_unique<PulseMicRecord>(); }

// Not in this build yet: the computer's own sound, the mode-0 sources and the mixer.
std::unique_ptr<IAudioRecord> createSystemSoundRecord() { return nullptr; }
std::unique_ptr<IDSoundRecorder> createWaveInRecorder() { return nullptr; }
std::unique_ptr<IDSoundRecorder> createFileSource(const ByteBuffer&) { return nullptr; }
std::unique_ptr<IAudioMixer> createAudioMixer() { return nullptr; }

}  // namespace scrivo
