#pragma once

namespace scrivo {

// What the recording loop asks of the sink that owns it, on the recording thread.
class IMirco2Mp4Video_Sink {
public:
    virtual ~IMirco2Mp4Video_Sink() = default;
    // Pulls about 100 ms of sound, when ready, and hands it to the recorder.
    virtual int onTick() = 0;
    virtual bool isPaused() = 0;
    virtual bool isStopped() = 0;
    virtual void stopAudioCapture() = 0;
    virtual void startAudioCapture() = 0;
    virtual void clearAudioQueues() = 0;
};

}  // namespace scrivo
