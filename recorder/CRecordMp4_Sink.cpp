#include "recorder/CRecordMp4_Sink.h"

#include <cstring>

#include "audio/quietra/Quietra.h"
#include "recorder/audio/AudioSources.h"
#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

constexpr int kWorkBytes = 16000;
constexpr int kBlockSamples = kAudioBlockBytes / 2;

}  // namespace

CRecordMp4_Sink::CRecordMp4_Sink(void* window)
    : CRecordSinkBase(std::make_unique<CMirco2Mp4Video>(window)), mp4_(static_cast<CMirco2Mp4Video*>(recorder_.get())) {
    SCRIVO_INFO("log start!\n"
                << "====================");
    micRecord_ = createMicrophoneRecord();
    systemRecord_ = createSystemSoundRecord();
    micBuffer_.resize(frameBytes_ * 10 + 1);
    systemBuffer_.resize(frameBytes_ * 10 + 1);
    noiseSuppression_ = quietra_init() == 0;
    waveIn_ = createWaveInRecorder();
    recorder_->setRecordArea(0, nullptr);
    mixer_ = createAudioMixer();
    if (mixer_) {
        mixerState_ = mixer_->initFilters("[in0][in1]amix=inputs=2[out]");
    }
    watchdog_.Start([this] { captureWatchdog(); });
}

CRecordMp4_Sink::~CRecordMp4_Sink() {
    // The recording thread uses the recorder and the captures released below.
    stopThread();
    {
        std::lock_guard lock(watchdogMutex_);
        watchdogQuit_ = true;
    }
    watchdogWake_.notify_all();
    watchdog_.Stop();
    for (IAudioRecord* record : {micRecord_.get(), systemRecord_.get()}) {
        if (record) {
            record->StopCapture();
        }
    }
}

void CRecordMp4_Sink::setSourceAudioFile(const char* path) {
    if (path == nullptr) {
        return;
    }
    sourceFile_ = ByteBuffer(path, -1);
    fileSource_ = createFileSource(sourceFile_);
    useWaveIn_ = false;
}

void CRecordMp4_Sink::setAudioMode(int mode) { audioMode_ = mode; }

uint32_t CRecordMp4_Sink::stop() {
    if (paused_) {
        resume();
    }
    // The length ends with the stop, not with the finishing of the file.
    const uint32_t recorded = recordedTimeMs();
    stopThread();
    return recorded;
}

IDSoundRecorder* CRecordMp4_Sink::modeZeroSource() const { return useWaveIn_ ? waveIn_.get() : fileSource_.get(); }

void CRecordMp4_Sink::startRecord(IAudioRecord* record) {
    if (record != nullptr) {
        std::lock_guard lock(recordsMutex_);
        record->StartCapture();
    }
}

int CRecordMp4_Sink::run() {
    const int mode = audioMode_;
    int result = -1;
    if (mode == 0) {
        IDSoundRecorder* source = modeZeroSource();
        if (source != nullptr) {
            source->start();
        }
        result = mp4_->record(this, source, false);
        SCRIVO_DEBUG("stop_device_record start---------------");
        if (source != nullptr) {
            source->stop();
        }
        SCRIVO_DEBUG("stop_device_record end---------------");
    } else {
        if (mode == 1) {
            startRecord(micRecord_.get());
        }
        startRecord(systemRecord_.get());
        result = mp4_->record(this, nullptr, true);
        std::lock_guard lock(recordsMutex_);
        for (IAudioRecord* record : {micRecord_.get(), systemRecord_.get()}) {
            if (record) {
                record->StopCapture();
            }
        }
    }
    if (finishListener_ != nullptr) {
        finishListener_->onRecordFinished(result == 0);
    }
    return 0;
}

void CRecordMp4_Sink::suppressNoise(const uint8_t* in, uint8_t* out) {
    if (noiseSuppression_) {
        quietra_process(reinterpret_cast<const short*>(in), kAudioBlockBytes, out);
    } else {
        std::memcpy(out, in, kAudioBlockBytes);
    }
}

int CRecordMp4_Sink::tickModeZero() {
    IDSoundRecorder* source = modeZeroSource();
    if (source == nullptr) {
        return 0;
    }
    int got = 0;
    const int result = source->fetch(micBuffer_.data(), kAudioBlockBytes, &got);
    if (got >= 1 && got <= kAudioBlockBytes) {
        uint8_t suppressed[kWorkBytes] = {};
        suppressNoise(reinterpret_cast<const uint8_t*>(micBuffer_.data()), suppressed);
        mp4_->pushAudio(reinterpret_cast<const short*>(suppressed), got);
    }
    return result;
}

int CRecordMp4_Sink::onTick() {
    if (audioMode_ == 0) {
        return tickModeZero();
    }
    std::lock_guard lock(recordsMutex_);
    IAudioRecord* mic = micRecord_ && micRecord_->isCapturing() ? micRecord_.get() : nullptr;
    IAudioRecord* system = systemRecord_ && systemRecord_->isCapturing() ? systemRecord_.get() : nullptr;
    // Everything that came since the last pass is taken: a pass that comes
    // late (a busy machine encodes slowly) must not leave sound behind, which
    // the end of the recording would then drop.
    for (IAudioRecord* record : {mic, system}) {
        if (record) {
            while (record->resampleChunk() > 0) {
            }
        }
    }
    while (mixBlock(mic, system)) {
    }
    return 0;
}

bool CRecordMp4_Sink::mixBlock(IAudioRecord* mic, IAudioRecord* system) {
    // A source that is flowing but not yet a whole block ahead holds back the
    // block, so the two sounds stay aligned.
    const bool micWaiting = mic && mic->isActive() && !mic->isCanFetch();
    const bool systemWaiting = system && system->isActive() && !system->isCanFetch();
    if (micWaiting || systemWaiting) {
        SCRIVO_DEBUG("声音数据未准备好" << micWaiting << "----" << systemWaiting);
        return false;
    }
    uint8_t micWork[kWorkBytes] = {};
    uint8_t systemWork[kWorkBytes] = {};
    uint8_t mix[kWorkBytes] = {};
    int got = 0;
    bool micCame = false;
    bool systemCame = false;
    if (mic) {
        mic->FetchData(micBuffer_.data(), kAudioBlockBytes, &got);
        if (got == kAudioBlockBytes) {
            suppressNoise(reinterpret_cast<const uint8_t*>(micBuffer_.data()), micWork);
            micCame = true;
        }
    }
    if (system) {
        system->FetchData(systemBuffer_.data(), kAudioBlockBytes, &got);
        if (got == kAudioBlockBytes) {
            std::memcpy(systemWork, systemBuffer_.data(), kAudioBlockBytes);
            systemCame = true;
        }
    }
    if (!micCame && !systemCame) {
        return false;
    }
    if (micCame && systemCame && mixerState_ >= 0) {
        mixer_->mix(micWork, systemWork, kBlockSamples, mix, nullptr);
    } else if (micCame) {
        // Without a working mixer the voice still goes through.
        std::memcpy(mix, micWork, kAudioBlockBytes);
    } else {
        std::memcpy(mix, systemWork, kAudioBlockBytes);
    }
    SCRIVO_DEBUG("添加数据" << kAudioBlockBytes);
    mp4_->pushAudio(reinterpret_cast<const short*>(mix), kAudioBlockBytes);
    return true;
}

void CRecordMp4_Sink::stopAudioCapture() {
    std::lock_guard lock(recordsMutex_);
    for (IAudioRecord* record : {micRecord_.get(), systemRecord_.get()}) {
        if (record && record->isCapturing()) {
            record->StopCapture();
        }
    }
}

void CRecordMp4_Sink::startAudioCapture() {
    if (audioMode_ == 1) {
        startRecord(micRecord_.get());
    }
    if (audioMode_ == 1 || audioMode_ == 2) {
        startRecord(systemRecord_.get());
    }
}

void CRecordMp4_Sink::clearAudioQueues() {
    if (audioMode_ == 0) {
        if (IDSoundRecorder* source = modeZeroSource()) {
            source->clearQueue();
        }
        return;
    }
    std::lock_guard lock(recordsMutex_);
    for (IAudioRecord* record : {micRecord_.get(), systemRecord_.get()}) {
        if (record && record->isCapturing()) {
            record->ClearRawQueue();
        }
    }
}

void CRecordMp4_Sink::captureWatchdog() {
    using Clock = std::chrono::steady_clock;
    // A restart that failed (no device yet, a stream the server refused) is tried again
    // at this pace rather than on every pass.
    constexpr auto kRetryPause = std::chrono::milliseconds(500);
    Clock::time_point retryAt[2] = {};
    std::unique_lock lock(watchdogMutex_);
    while (!watchdogQuit_) {
        const int mode = audioMode_;
        if ((mode == 1 || mode == 2) && !paused_) {
            lock.unlock();
            {
                std::lock_guard recordsLock(recordsMutex_);
                IAudioRecord* records[2] = {micRecord_.get(), systemRecord_.get()};
                for (int i = 0; i < 2; ++i) {
                    IAudioRecord* record = records[i];
                    if (!record || !record->isCapturing() || !record->hasDeviceError() || Clock::now() < retryAt[i]) {
                        continue;
                    }
                    // The microphone starts afresh; the computer's sound keeps what it queued.
                    if (record == micRecord_.get()) {
                        record->StopCapture();
                    } else {
                        record->StopCaptureKeepQueues();
                    }
                    retryAt[i] = record->StartCapture() ? Clock::time_point{} : Clock::now() + kRetryPause;
                }
            }
            lock.lock();
        }
        watchdogWake_.wait_for(lock, std::chrono::milliseconds(paused_ ? 5 : 15), [this] { return watchdogQuit_; });
    }
}

}  // namespace scrivo
