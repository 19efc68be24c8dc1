#pragma once

#include "audio/capture/CMemoryBuffer.h"
#include "recorder/base/VolumeMemory.h"
#include "recorder/encoding/CH264WindowRecorder.h"
#include "recorder/encoding/Mp3SideFile.h"

struct SwrContext;

namespace scrivo {

// A recording of the screen with sound into one file (MP4 for ".mp4"; the container
// follows the output file's extension): the picture side of CH264WindowRecorder plus
// the audio stream fed from the sink's 16 kHz mono PCM, the sound level published
// for the toolbar, and the optional MP3 copy of the sound.
class CMirco2Mp4Video : public CH264WindowRecorder {
public:
    explicit CMirco2Mp4Video(void* targetWindow);
    ~CMirco2Mp4Video() override;

    // Queues a block of sound and publishes its level (recording thread only).
    void pushAudio(const short* pcm, int bytes);

    // Runs the recording until the sink says stop, the monitor goes away or the file
    // cannot be written, then finishes the file. 0 after a finished file; -1 when the
    // output could not be set up or written, or not finished (what reached the disk
    // stays and plays).
    int record(IMirco2Mp4Video_Sink* sink, IDSoundRecorder* soundRecorder, bool captureOwned);

    int latestLevel() const { return latestLevel_; }

private:
    bool setUpOutput();
    AVStream* add_audio_stream(AVFormatContext* context, AVCodecID codecId);
    void open_audio();
    // One encoder frame of sound from the PCM queue (silence when it is empty, unless
    // flushing, where an empty queue ends the sound); 0 or -1.
    int write_audio_frame2(bool flush);
    int writeAudioPackets(const AVFrame* frame);
    // Ends the pictures at `elapsedMs`, drains the encoders and completes the file;
    // false when it could not be written or made a regular MP4.
    bool finish(IMirco2Mp4Video_Sink* sink, int64_t videoTimeMs, int64_t elapsedMs);
    void closeAudio();
    double audioSeconds() const;

    AVStream* audioStream_ = nullptr;
    AVCodecContext* audioCodec_ = nullptr;
    AVFrame* audioFrame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int samplesPerFrame_ = 0;
    std::vector<int16_t> sampleBuffer_;
    int64_t pcmConsumed_ = 0;
    int64_t audioFramesWritten_ = 0;
    int64_t nextAudioPts_ = 0;
    lumo::audio::CMemoryBuffer pcmQueue_;
    std::unique_ptr<VolumeMemory> volume_;
    int latestLevel_ = 0;
    int minVolumValue_ = 0;
    bool soundArrived_ = false;
    std::unique_ptr<class SoundCheck> soundCheck_;
    Mp3SideFile mp3_;
};

}  // namespace scrivo
