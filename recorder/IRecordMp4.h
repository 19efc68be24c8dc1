#pragma once

#include <cstdint>

// The screen recorder as its host program sees it: get a recorder from one of the
// creation functions, configure it, start, pause, resume, stop and delete it.

namespace scrivo {

// A rectangle in screen pixels (right and bottom exclusive).
struct RecordRect {
    int left, top, right, bottom;
};

// The host's completion listener: told once when an MP4 recording's thread ends,
// whether its file was finished. False when the output could not be set up or
// written (a full disk): what reached the disk stays, and the recording failed.
class IRecordFinishListener {
public:
    virtual ~IRecordFinishListener() = default;
    virtual void onRecordFinished(bool fileFinished) = 0;
};

class IRecordMp4 {
public:
    virtual ~IRecordMp4() = default;
    virtual void setFinishListener(IRecordFinishListener* listener) = 0;
    virtual void setOutputFile(const char* path) = 0;
    virtual void setMp3File(const char* path) = 0;
    virtual void setSourceAudioFile(const char* path) = 0;
    // 2..30; takes precedence over the quality's own rate, and a configured
    // "framerate" over both.
    virtual void setFrameRate(int fps) = 0;
    // 0: 720 lines at 10 fps, 1: 1080 at 20, 2: 540 at 10, 3: 900 at 20.
    virtual void setQualityLevel(int level, int ignored) = 0;
    // flag != 0 copies exactly the area; null area: the first monitor. Returns the
    // output width x height x 2.
    virtual int setRecordArea(int flag, const RecordRect* area) = 0;
    virtual void setValuePair(int first, int second) = 0;
    // 1-based; 0 or a number above the monitor count selects the first.
    virtual void selectScreen(int screenNum) = 0;
    virtual void setFollowPpt(bool follow) = 0;
    virtual void setScale(double factor) = 0;
    // The recorder keeps the pointers of these texts: they must outlive the recording.
    virtual void setPreset(const char* preset) = 0;
    virtual void setTune(const char* tune) = 0;
    virtual void setEncoderFlag(bool flag) = 0;
    virtual void setGopSize(int gop) = 0;
    // 0 one sound source, 1 microphone and system sound, 2 system sound only.
    virtual void setAudioMode(int mode) = 0;
    virtual void pause() = 0;
    // The milliseconds of the pause that just ended, or 0.
    virtual uint32_t resume() = 0;
    virtual void setTextOverlay(const char* fontFile, const char* text, float x, float y, uint8_t r, uint8_t g,
                                uint8_t b, uint8_t a) = 0;
    virtual void start() = 0;
    // Finishes the file; the recorded milliseconds without pauses. Whether the file
    // was finished reaches the completion listener before this returns.
    virtual uint32_t stop() = 0;
    virtual void reserved22(int, int, int, int) = 0;
    virtual void setMouseShow(int mouseShow, int clickShow, int lightShow, int mouseSize) = 0;
    // 513 left button down, 516/517 right button down/up.
    virtual void setMouseClick(int msg) = 0;
};

}  // namespace scrivo

#define SCRIVO_API extern "C" __attribute__((visibility("default")))

// The host's window handle is kept opaque; null stands for the whole display.
SCRIVO_API scrivo::IRecordMp4* create_screen_record(void* window);
SCRIVO_API scrivo::IRecordMp4* create_screen_h246_record(void* window);
// The capture size: width in the low 32 bits, height in the high 32 bits.
SCRIVO_API uint64_t get_desktop_size();
