#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "recorder/IMirco2Mp4Video_Sink.h"
#include "recorder/IRecordMp4.h"
#include "recorder/base/CCmThread.h"

namespace scrivo {

class CH264WindowRecorder;

// What both recorder sinks share: the host-facing settings that go straight to the
// recorder, the start/pause/stop state that the recording loop polls, and the thread.
class CRecordSinkBase : public IMirco2Mp4Video_Sink, public CCmThread, public IRecordMp4 {
public:
    void setFinishListener(IRecordFinishListener* listener) override { finishListener_ = listener; }
    void setOutputFile(const char* path) override;
    void setMp3File(const char* path) override;
    void setFrameRate(int fps) override;
    void setQualityLevel(int level, int ignored) override;
    int setRecordArea(int flag, const RecordRect* area) override;
    void setValuePair(int first, int second) override;
    void selectScreen(int screenNum) override;
    void setFollowPpt(bool follow) override;
    void setScale(double factor) override;
    void setPreset(const char* preset) override;
    void setTune(const char* tune) override;
    void setEncoderFlag(bool flag) override { encoderFlag_ = flag; }
    void setGopSize(int gop) override;
    void pause() override;
    uint32_t resume() override;
    void setTextOverlay(const char* fontFile, const char* text, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                        uint8_t a) override;
    void start() override;
    void reserved22(int, int, int, int) override {}
    void setMouseShow(int mouseShow, int clickShow, int lightShow, int mouseSize) override;
    void setMouseClick(int msg) override;

    bool isPaused() override { return paused_; }
    bool isStopped() override { return stopFlag_; }

protected:
    explicit CRecordSinkBase(std::unique_ptr<CH264WindowRecorder> recorder);
    ~CRecordSinkBase() override;
    // Ends the recording thread: sets the stop flag and waits for the thread.
    void stopThread();
    uint32_t recordedTimeMs() const;
    static uint64_t nowMs();

    std::unique_ptr<CH264WindowRecorder> recorder_;
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> paused_{false};
    std::atomic<uint32_t> startTime_{0};
    std::atomic<uint64_t> pauseStart_{0};
    std::atomic<int32_t> pausedTotal_{0};
    IRecordFinishListener* finishListener_ = nullptr;

private:
    int valuePair_[2] = {0, 0};
    bool encoderFlag_ = false;
};

}  // namespace scrivo
