#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/WorkerThreads.h"
#include "recorder/CRecordSinkBase.h"
#include "recorder/audio/IAudioMixer.h"
#include "recorder/audio/IAudioRecord.h"
#include "recorder/audio/IDSoundRecorder.h"
#include "recorder/base/ByteBuffer.h"
#include "recorder/encoding/CMirco2Mp4Video.h"

namespace scrivo {

// The screen with sound into an MP4 file. Its recording thread runs the recorder's
// loop; on every pass of that loop onTick assembles the sound of the audio mode
// (noise-suppressed microphone, system sound, or their mix) that came since the
// last pass, in 100 ms blocks.
class CRecordMp4_Sink : public CRecordSinkBase {
public:
    explicit CRecordMp4_Sink(void* window);
    ~CRecordMp4_Sink() override;

    void setSourceAudioFile(const char* path) override;
    void setAudioMode(int mode) override;
    uint32_t stop() override;

    int onTick() override;
    void stopAudioCapture() override;
    void startAudioCapture() override;
    void clearAudioQueues() override;

    CMirco2Mp4Video& recorder() { return *mp4_; }

protected:
    int run() override;

private:
    IDSoundRecorder* modeZeroSource() const;
    int tickModeZero();
    // One 100 ms block of the sound into the file; false when none is whole.
    bool mixBlock(IAudioRecord* mic, IAudioRecord* system);
    void startRecord(IAudioRecord* record);
    void captureWatchdog();
    void suppressNoise(const uint8_t* in, uint8_t* out);

    bool useWaveIn_ = true;
    ByteBuffer sourceFile_;
    const int frameBytes_ = 320;
    ByteBuffer micBuffer_;
    ByteBuffer systemBuffer_;
    CMirco2Mp4Video* mp4_;  // owned by the base
    std::unique_ptr<IDSoundRecorder> waveIn_;
    std::unique_ptr<IAudioRecord> micRecord_;
    std::unique_ptr<IAudioRecord> systemRecord_;
    std::unique_ptr<IDSoundRecorder> fileSource_;
    std::atomic<int> audioMode_{1};
    bool noiseSuppression_ = false;
    std::unique_ptr<IAudioMixer> mixer_;
    int mixerState_ = -1;

    std::mutex recordsMutex_;   // the watchdog and the recording thread both start and stop captures
    std::mutex watchdogMutex_;  // guards watchdogQuit_
    std::condition_variable watchdogWake_;
    bool watchdogQuit_ = false;
    platform::WorkerThreads watchdog_;
};

}  // namespace scrivo
