#pragma once

// Recorded media read back: what ffprobe reports, decoding errors, decoded pictures
// and the loudness of the sound.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TimeSpan.h"

namespace lumo::test {

struct StreamInfo {
    std::string type;  // "video" or "audio"
    std::string codec;
    std::string pixelFormat;
    std::string frameRate;  // r_frame_rate, e.g. "20/1"
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    int frames = 0;   // decoded (and shown: an edit list may leave some out)
    int packets = 0;  // stored
    double duration = 0;
};

struct MediaInfo {
    double duration = 0;
    std::vector<StreamInfo> streams;
    const StreamInfo* find(const std::string& type) const;
};

// What ffprobe reports of a file (frames counted by decoding). Throws
// std::runtime_error when ffprobe gives no report.
MediaInfo Probe(const std::string& path);
// The types of the file's top-level boxes (ISO base media: MP4) in order, e.g.
// "ftyp", "mdat", "moov"; a fragmented file has "moof" boxes. Stops at a box that
// runs past the end of the file (a cut-off file), which is listed.
std::vector<std::string> TopLevelBoxes(const std::string& path);

// What `ffmpeg -v error -i path -f null -` prints: empty for a file that decodes cleanly.
std::string DecodeErrors(const std::string& path);

// One decoded picture as packed RGB.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const;  // 0xRRGGBB
};
// The picture of that index (0 the first) of the file's video; throws when it has fewer.
RgbPicture DecodePicture(const std::string& path, int index);

// Every picture of the file's video in order, with its time in the file; onPicture
// returns false to stop.
struct TimedPicture : RgbPicture {
    double seconds = 0;
};
void EachPicture(const std::string& path, const std::function<bool(const TimedPicture&)>& onPicture);

// One stored picture of the file's video, in the order stored: when it starts and
// how long it is shown (seconds), and whether decoding can start there (key frame).
struct StoredPicture {
    double seconds = 0;
    double duration = 0;
    bool key = false;
};
std::vector<StoredPicture> StoredPictures(const std::string& path);
// The frame rate the video stream itself declares (H.264: the timing of its sequence
// header), e.g. "20/1"; the rate a file of variable frame rate was captured at, where
// ffprobe's r_frame_rate only guesses from the pictures' spacing. Empty when none.
std::string DeclaredFrameRate(const std::string& path);

// Colours 0xRRGGBB within a tolerance per channel.
bool ColoursNear(uint32_t a, uint32_t b, int tolerance = 40);

// Root-mean-square of the decoded first audio stream, as a share of full scale.
double AudioRms(const std::string& path);

// The first audio stream, decoded and converted to mono 16-bit samples at `rate`.
std::vector<int16_t> DecodeSound(const std::string& path, int rate);

// When the clock of a recording, just started, began (its file's time zero), as
// far as the test can know it: not before the recording set up its file at `path`,
// not after the recorder's log `log` ("record.log", or its rolled ".1") told of
// that file. Fails the test when either takes over a minute.
Moment RecordingStarted(const std::string& path, const std::filesystem::path& log);

// A recording's file is as long as `recorded` (from RecordingStarted to its
// stop, as the test saw them), give or take the rounding to the frame grid and
// the sound's frames, and plus the sound encoder's tail at its end.
::testing::AssertionResult LastsAsRecorded(const std::string& path, const Span& recorded);

}  // namespace lumo::test
