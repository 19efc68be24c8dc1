#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "recorder/base/ServiceReporter.h"
#include "recorder/capture/Geometry.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace scrivo {

class IMirco2Mp4Video_Sink;
class IDSoundRecorder;
class ScreenCopy;

// The text drawn into every screen-copy picture (kept as the host gave it).
struct TextOverlay {
    const char* fontFile = nullptr;
    const char* text = nullptr;
    float x = 0, y = 0;
    uint8_t red = 0, green = 0, blue = 0, spare = 0;
};

// The picture side of a recording: capture geometry and quality, the video stream
// and its encoder, the screen copy and the frame timing.
class CH264WindowRecorder {
public:
    // Encoders tried in turn; "other" is the container's own video encoder.
    static constexpr const char* EncoderTryList[] = {"h264_qsv", "nvenc_h264", "other"};

    explicit CH264WindowRecorder(void* targetWindow);
    virtual ~CH264WindowRecorder();
    CH264WindowRecorder(const CH264WindowRecorder&) = delete;
    CH264WindowRecorder& operator=(const CH264WindowRecorder&) = delete;

    // Settings, from the host's thread; the values in force when a recording starts count.
    void setOutputFile(const char* path);
    void setMp3File(const char* path);
    void setFrameRate(int fps);
    void setQualityLevel(int level);
    int setRecordArea(int areaFlag, const Rect* area);
    void selectScreen(int screenNumber);
    void setFollowPpt(bool follow);
    void setScale(double factor);
    void setPreset(const char* preset);
    void setTune(const char* tune);
    void setGopSize(int gop);
    void setTextOverlay(const TextOverlay& overlay);
    void setMouseShow(int mouseShow, int clickShow, int lightShow, int mouseSize);
    void setMouseClick(int message);
    void setPausedTotal(int64_t ms) { pausedTotal_ = ms; }

    int outputWidth() const;
    int outputHeight() const;
    int frameRate() const;
    int bitRate() const;

    // Picture-only recording of the H.264 sink (no stream of its own in this build).
    int recordH264(IMirco2Mp4Video_Sink* sink, IDSoundRecorder* soundRecorder);

protected:
    // A snapshot of the settings, taken by the recording thread at its start.
    struct Settings {
        std::string outputFile;
        std::string mp3File;
        bool writeMp3 = false;
        int frameRate = 20;
        int bitRate = 0;
        Size output;
        int qualityLevel = 0;
        int gopSize = 12;
        double recordSizeFactor = 0.75;
        std::string preset;
        std::string tune;
    };
    Settings takeSettings();

    // The screen copy of a recording, with the cursor and its effects and the overlay
    // text drawn into its pictures.
    std::unique_ptr<ScreenCopy> makeScreenCopy();
    AVStream* add_video_stream(AVFormatContext* context, AVCodecID codecId, const char* name);
    // Writes the first picture of a recording (slot 0) before its clock starts: the
    // first grab of a captor and the first encode are slow, and would cost the slots
    // after the start.
    void writeFirstPicture();
    // Captures and encodes the picture of the frame slot that has come; the slot's time
    // in ms, ScreenCopy::kMonitorGone, or another negative value. A screen that did not
    // change is not encoded again: the picture already written is shown longer (the
    // file's frame rate is variable), except that a key frame still comes at least
    // every GOP size slots.
    int write_video_frame(int64_t elapsedMs);
    // Ends the pictures at the slot of `elapsedMs`: the last picture, when it was held
    // without being encoded again, is written once more there, so that the pictures
    // cover the whole recording.
    int endPictures(int64_t elapsedMs);
    // Sends one picture (null: drain) and writes what the encoder gives back.
    int encodeVideo(AVFrame* picture, int64_t timestamp);
    // Writes the packet in packet_, taken from `codec`, to `stream`. False after a write
    // error, which is kept (noteWriteError).
    bool writePacket(const AVCodecContext* codec, AVStream* stream);
    // The output could not be written: the recording ends and counts as failed. The
    // first error is kept.
    void noteWriteError(int code);
    // Closes the output file; 0, or the error of writing what was still buffered.
    int closeOutputFile();
    void closeRecorder();
    // FFmpeg's text for one of its error codes.
    static std::string errorText(int code);

    ServiceReporter reporter_;
    Settings active_;  // the running recording's settings
    AVFormatContext* formatContext_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVCodecContext* videoCodec_ = nullptr;
    AVFrame* picture_ = nullptr;
    // What the encoders hand back, one packet at a time (recording thread only).
    AVPacket* packet_ = nullptr;
    std::unique_ptr<ScreenCopy> screenCopy_;
    std::atomic<int64_t> pausedTotal_{0};
    int64_t nextFrameIndex_ = 0;
    int64_t lastEncodedSlot_ = -1;
    int64_t lastKeySlot_ = 0;
    int writeError_ = 0;  // the first failed write of the running recording, or 0
    // The file is written in fragments until the stop, packets as they come.
    bool fragmented_ = false;

private:
    // Output size, frame rate and bit rate from the last geometry call and the quality.
    void applyGeometry();
    AVCodecContext* makeVideoCodecContext(AVFormatContext* context, AVStream* stream, const char* name);

    void* targetWindow_;
    mutable std::mutex settingsMutex_;  // guards the fields below
    Settings settings_;
    std::optional<int> configuredFrameRate_;  // "framerate" of the service's configuration
    std::optional<int> requestedFrameRate_;   // setFrameRate's
    Size baseOutput_;
    bool profileApplies_ = false;
    TextOverlay textOverlay_;
};

}  // namespace scrivo
