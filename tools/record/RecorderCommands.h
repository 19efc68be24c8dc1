#pragma once

#include <json/value.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/RawInputWatcher.h"
#include "platform/window/Messages.h"
#include "recorder/IRecordMp4.h"
#include "tools/record/AreaPicker.h"

namespace record {

// What "--recordType=" asked for: the whole selected monitor, or an area the
// teacher picks when the service asks for it (command 8).
enum class RecordType { Full, Area };

// The service's recorder commands, {"command":N,...} texts, carried out on one
// recorder of the loaded library:
//   0 video settings, 1 output files and cursor effects (both kept for the next start),
//   2 start (a new recorder, the kept settings applied), 3 stop (answers the recorded
//   milliseconds, or -1 when the recording failed: its file could not be set up,
//   written or finished), 4 is-recording, 5 pause, 6 resume (answers the paused
//   milliseconds), 7 is-paused, 8 pick an area (answered by a copy-data text to the
//   sending window).
// While a recording runs, the display's mouse buttons go to its click effect.
// Runs on the host's window thread; only the completion listener is called from the
// recording thread.
class RecorderCommands : private scrivo::IRecordFinishListener {
public:
    using RecorderFactory = std::function<scrivo::IRecordMp4*()>;

    RecorderCommands(RecorderFactory createRecorder, AreaPicker& picker, RecordType type);
    ~RecorderCommands() override;
    RecorderCommands(const RecorderCommands&) = delete;
    RecorderCommands& operator=(const RecorderCommands&) = delete;

    // Carries out one command text (with or without its terminating zero; what follows
    // a zero is ignored) sent by `from`; the answer the service reads. A text that is
    // no command is logged and answered 0.
    platform::LResult execute(std::string_view text, platform::WindowHandle from);

    // Stops a running recording so that its file is finished (the host is closing).
    void stopRecording();

private:
    // Command 0. Values that are absent, zero or empty leave the recorder's defaults.
    struct VideoSettings {
        std::optional<int> quality;
        std::optional<int> fps;
        std::optional<double> scale;
        std::optional<int> audioMode;
        std::optional<int> gop;
        std::string preset;
        std::string tune;
    };
    // Command 1.
    struct OutputSettings {
        std::string file;
        std::string mp3File;
        int screen = 0;
        bool followPpt = false;
        std::optional<int> mouseShow, clickShow, lightShow, mouseSize;
    };
    using Clock = std::chrono::steady_clock;

    platform::LResult takeVideoSettings(const Json::Value& command);
    platform::LResult takeOutput(const Json::Value& command);
    platform::LResult start();
    platform::LResult stop();
    platform::LResult pause();
    platform::LResult resume();
    platform::LResult pickArea(platform::WindowHandle from);
    void applySettings(scrivo::IRecordMp4& recorder);

    // The recording thread ended; unless the host stopped it, it ended by itself.
    void onRecordFinished(bool fileFinished) override;

    RecorderFactory createRecorder_;
    AreaPicker& picker_;
    const RecordType type_;
    VideoSettings video_;
    OutputSettings output_;
    PickedArea area_;
    // The settings of the running recording: the recorder may keep pointers to its texts.
    VideoSettings activeVideo_;
    OutputSettings activeOutput_;
    std::unique_ptr<scrivo::IRecordMp4> recorder_;
    // Hands clicks to recorder_: made after it and gone (its thread joined) before it.
    std::unique_ptr<platform::RawInputWatcher> buttons_;
    bool paused_ = false;
    Clock::time_point startedAt_;
    std::atomic<int64_t> pausedMs_{0};
    std::atomic<bool> stopping_{false};
    // The recorded milliseconds when the recording ended by itself (a monitor went
    // away), before the service's stop; -1 while it runs.
    std::atomic<int64_t> endedLengthMs_{-1};
    // The recording's file could not be set up, written or finished.
    std::atomic<bool> failed_{false};
};

}  // namespace record
