#include "recorder/audio/AudioSources.h"

#include "recorder/audio/AudioMixer.h"
#include "recorder/audio/CAudioRecordT.h"
#include "recorder/audio/CMp3Decoder.h"
#include "recorder/audio/CWaveRecorder.h"

namespace scrivo {

std::unique_ptr<IAudioRecord> createMicrophoneRecord() { return std::make_unique<CAudioRecordT<1>>(); }
std::unique_ptr<IAudioRecord> createSystemSoundRecord() { return std::make_unique<CAudioRecordT<0>>(); }
std::unique_ptr<IDSoundRecorder> createWaveInRecorder() { return std::make_unique<CWaveRecorder>(); }
std::unique_ptr<IDSoundRecorder> createFileSource(const ByteBuffer& path) {
    return std::make_unique<CMp3Decoder>(path);
}
std::unique_ptr<IAudioMixer> createAudioMixer() { return std::make_unique<AudioMixer>(); }

}  // namespace scrivo
