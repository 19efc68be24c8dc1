#include "audio/sonvik/CAudioManager.h"

#include "common/log/LogPrint.h"

namespace lumo::sonvik {
namespace {

// Stands for the desktop window that the player plays for; there is no such window
// here, only the choice between "the desktop" and "none".
const int kDesktopWindow = 0;

}  // namespace

CAudioManager& CAudioManager::Instance() {
    static CAudioManager manager;
    return manager;
}

CAudioManager::CAudioManager() = default;

CAudioManager::~CAudioManager() {
    if (playing_) {
        StopPlay();
    }
    if (capturing_) {
        StopCapture();
    }
}

bool CAudioManager::StartCapture(AudioConsumer consumer, bool keep) {
    if (capturing_) {
        log_print(8, "█〓麦克风采集线程〓█已经启动过了，无需重复启动", "");
        return true;
    }
    capturing_ = true;
    log_print(8, "启动█〓麦克风采集线程〓█", "");
    consumers_ = std::make_unique<AudioConsumerList>();
    if (consumer) {
        consumers_->Attach(std::move(consumer));
    }
    captureSink_ = std::make_unique<AudioCaptureCb>(consumers_.get());
    record_.SetDownstream(captureSink_.get());
    if (record_.Start(keep)) {
        return true;
    }
    // Nothing runs after a failed start, so a later call may try again.
    log_print(2, "启动█〓麦克风采集线程〓█失败", "");
    releaseCapture();
    capturing_ = false;
    return false;
}

void CAudioManager::releaseCapture() {
    record_.Stop();
    record_.SetDownstream(nullptr);
    captureSink_.reset();
    consumers_.reset();
    playerConsumer_.reset();
}

void CAudioManager::StopCapture() {
    if (!capturing_) {
        log_print(8, "█〓麦克风采集线程〓█已经关闭过了，无需重复关闭", "");
        return;
    }
    capturing_ = false;
    log_print(8, "退出█〓麦克风采集线程〓█", "");
    releaseCapture();
}

void CAudioManager::SaveCaptureAudio(const std::string& path) {
    record_.Stop();
    record_.SaveWave(path);
}

bool CAudioManager::StartPlay(int windowChoice) {
    if (playing_) {
        log_print(8, "█〓音频播放器〓█已经启动过了，无需重复启动", "");
        return true;
    }
    playing_ = true;
    log_print(8, "启动█〓音频播放器线程〓█", "");
    player_ = std::make_unique<DSAudioPlayer>();
    if (consumers_) {
        DSAudioPlayer* player = player_.get();
        playerConsumer_ =
            consumers_->Attach([player](const uint8_t* data, int length) { player->FeedAudio(data, length); });
    }
    const void* window = windowChoice == 0 ? &kDesktopWindow : nullptr;
    const AudioInfo info = record_.GetInfo();
    if (!info.valid()) {
        log_print(2, "启动音频播放器时，获取音频信息失败", "");
        releasePlayer();
        return false;
    }
    if (!playerConsumer_) {
        // The player is fed by the capture's consumers: without a capture it would
        // never hear anything.
        log_print(2, "启动音频播放器时，麦克风采集线程尚未启动", "");
        releasePlayer();
        return false;
    }
    if (player_->Initialize(info.sampleRate, info.channels, info.bitsPerSample, window) != 0) {
        releasePlayer();
        return false;
    }
    if (!player_->Start()) {
        log_print(2, "启动音频播放器失败", "");
        releasePlayer();
        return false;
    }
    return true;
}

void CAudioManager::releasePlayer() {
    playing_ = false;
    if (consumers_ && playerConsumer_) {
        consumers_->Detach(*playerConsumer_);
    }
    playerConsumer_.reset();
    player_.reset();
}

void CAudioManager::StopPlay() {
    if (!playing_) {
        log_print(8, "█〓音频播放器线程〓█已经关闭过了，无需重复关闭", "");
        return;
    }
    log_print(8, "退出█〓音频播放器线程〓█", "");
    player_->Stop();
    releasePlayer();
}

}  // namespace lumo::sonvik
