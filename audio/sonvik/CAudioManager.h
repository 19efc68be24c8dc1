#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "audio/sonvik/AudioCaptureCb.h"
#include "audio/sonvik/AudioConsumerList.h"
#include "audio/sonvik/CAudioRecordT.h"
#include "audio/sonvik/DSAudioPlayer.h"

namespace lumo::sonvik {

// The one object behind Sonvik's exported functions: the microphone capture, the list of
// its consumers and the live player. The functions are meant for one caller thread.
class CAudioManager {
public:
    static CAudioManager& Instance();

    CAudioManager();
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    AudioInfo GetInfo() const { return record_.GetInfo(); }
    // Ends the capture thread and writes what was kept as a WAV file.
    void SaveCaptureAudio(const std::string& path);
    bool StartCapture(AudioConsumer consumer, bool keep);
    void StopCapture();
    bool StartPlay(int windowChoice);
    void StopPlay();

private:
    // Undoes a start: the capture released, its sink and consumers gone.
    void releaseCapture();
    // Clears playing, detaches the player from the consumers and deletes it.
    void releasePlayer();

    CAudioRecordT<1> record_;
    std::unique_ptr<AudioConsumerList> consumers_;
    std::unique_ptr<AudioCaptureCb> captureSink_;
    std::atomic<bool> capturing_{false};
    std::unique_ptr<DSAudioPlayer> player_;
    std::optional<AudioConsumerList::Id> playerConsumer_;
    std::atomic<bool> playing_{false};
};

}  // namespace lumo::sonvik
