#include "tools/record/RecorderCommands.h"

#include <json/writer.h>

#include <algorithm>
#include <memory>

#include "platform/DebugOutput.h"
#include "platform/JsonFile.h"
#include "platform/window/Window.h"

namespace record {
namespace {

enum Command { kVideo = 0, kOutput, kStart, kStop, kIsRecording, kPause, kResume, kIsPaused, kPickArea };

void Log(const std::string& text) { platform::DebugOutput::write("record: " + text); }

// Numbers may come as JSON integers, reals or booleans.
std::optional<double> Number(const Json::Value& command, const char* key) {
    const Json::Value& value = command[key];
    if (value.isBool()) {
        return value.asBool() ? 1.0 : 0.0;
    }
    if (value.isNumeric()) {
        return value.asDouble();
    }
    return std::nullopt;
}

std::optional<int> Integer(const Json::Value& command, const char* key) {
    const std::optional<double> number = Number(command, key);
    if (!number || *number < -2147483648.0 || *number > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<int> Positive(const Json::Value& command, const char* key) {
    const std::optional<int> number = Integer(command, key);
    return number && *number > 0 ? number : std::nullopt;
}

std::string Text(const Json::Value& command, const char* key) {
    const Json::Value& value = command[key];
    return value.isString() ? value.asString() : std::string();
}

bool Parse(std::string_view text, Json::Value& command, std::string& error) {
    text = text.substr(0, text.find('\0'));
    if (!platform::ParseJson(std::string(text), command, error)) {
        return false;
    }
    if (!command.isObject() || !command["command"].isIntegral()) {
        error = "no integer \"command\"";
        return false;
    }
    return true;
}

std::string AreaText(const PickedArea& area) {
    Json::Value answer(Json::objectValue);
    answer["left"] = area.screen.left;
    answer["top"] = area.screen.top;
    answer["right"] = area.screen.right;
    answer["bottom"] = area.screen.bottom;
    answer["localleft"] = area.local.left;
    answer["localtop"] = area.local.top;
    answer["localright"] = area.local.right;
    answer["localbottom"] = area.local.bottom;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, answer);
}

}  // namespace

RecorderCommands::RecorderCommands(RecorderFactory createRecorder, AreaPicker& picker, RecordType type)
    : createRecorder_(std::move(createRecorder)), picker_(picker), type_(type) {}

RecorderCommands::~RecorderCommands() { stopRecording(); }

platform::LResult RecorderCommands::execute(std::string_view text, platform::WindowHandle from) {
    Json::Value command;
    std::string error;
    if (!Parse(text, command, error)) {
        Log("not a command: \"" + std::string(text.substr(0, text.find('\0'))) + "\": " + error);
        return 0;
    }
    switch (command["command"].asLargestInt()) {
        case kVideo:
            return takeVideoSettings(command);
        case kOutput:
            return takeOutput(command);
        case kStart:
            return start();
        case kStop:
            return stop();
        case kIsRecording:
            return recorder_ ? 1 : 0;
        case kPause:
            return pause();
        case kResume:
            return resume();
        case kIsPaused:
            return paused_ ? 1 : 0;
        case kPickArea:
            return pickArea(from);
        default:
            Log("unknown command " + command["command"].asString());
            return 0;
    }
}

platform::LResult RecorderCommands::takeVideoSettings(const Json::Value& command) {
    VideoSettings video;
    video.quality = Integer(command, "videoQuality");
    video.fps = Positive(command, "fps");
    if (const std::optional<double> scale = Number(command, "scale"); scale && *scale > 0) {
        video.scale = scale;
    }
    // The service sends its audio source mode in "bframe": 0 microphone, 1 microphone
    // and system sound, 2 system sound, which are the recorder's audio modes.
    video.audioMode = Integer(command, "bframe");
    video.gop = Positive(command, "gop");
    video.preset = Text(command, "profile");
    video.tune = Text(command, "tune");
    // "bitrate" and "control" have no counterpart: the recorder derives its rate from
    // the output size and quality.
    video_ = std::move(video);
    return 1;
}

platform::LResult RecorderCommands::takeOutput(const Json::Value& command) {
    OutputSettings output;
    output.file = Text(command, "file");
    output.mp3File = Text(command, "mp3File");
    output.screen = Integer(command, "recordScreenNum").value_or(0);
    output.followPpt = Integer(command, "isFollowPpt").value_or(0) != 0;
    output.mouseShow = Integer(command, "mouseShow");
    output.clickShow = Integer(command, "clickShow");
    output.lightShow = Integer(command, "lightShow");
    output.mouseSize = Integer(command, "mouseSize");
    output_ = std::move(output);
    return 1;
}

void RecorderCommands::applySettings(scrivo::IRecordMp4& recorder) {
    activeVideo_ = video_;
    activeOutput_ = output_;
    const VideoSettings& v = activeVideo_;
    const OutputSettings& o = activeOutput_;
    recorder.setFinishListener(this);
    if (v.audioMode) recorder.setAudioMode(*v.audioMode);
    if (v.quality) recorder.setQualityLevel(*v.quality, 0);
    if (v.fps) recorder.setFrameRate(*v.fps);
    if (v.scale) recorder.setScale(*v.scale);
    if (!v.preset.empty()) recorder.setPreset(v.preset.c_str());
    if (!v.tune.empty()) recorder.setTune(v.tune.c_str());
    if (v.gop) recorder.setGopSize(*v.gop);
    if (!o.file.empty()) recorder.setOutputFile(o.file.c_str());
    if (!o.mp3File.empty()) recorder.setMp3File(o.mp3File.c_str());
    if (o.mouseShow || o.clickShow || o.lightShow || o.mouseSize) {
        recorder.setMouseShow(o.mouseShow.value_or(0), o.clickShow.value_or(0), o.lightShow.value_or(0),
                              o.mouseSize.value_or(0));
    }
    recorder.setFollowPpt(o.followPpt);
    // Geometry last: the picked area, or the monitor (which applies the quality).
    if (type_ == RecordType::Area && area_.picked()) {
        recorder.setRecordArea(1, &area_.screen);
    } else {
        recorder.selectScreen(o.screen);
    }
}

platform::LResult RecorderCommands::start() {
    if (recorder_) {
        Log("start: a recording runs already");
        return 0;
    }
    recorder_.reset(createRecorder_());
    if (!recorder_) {
        Log("start: the library made no recorder");
        return 0;
    }
    applySettings(*recorder_);
    paused_ = false;
    pausedMs_ = 0;
    stopping_ = false;
    endedLengthMs_ = -1;
    failed_ = false;
    startedAt_ = Clock::now();
    recorder_->start();
    // The click effect takes the button presses and the right button's release.
    buttons_ = std::make_unique<platform::RawInputWatcher>(
        [recorder = recorder_.get()](int message) {
            if (message != platform::RawInputWatcher::kLeftButtonUp) recorder->setMouseClick(message);
        },
        false);
    Log("recording to \"" + activeOutput_.file + "\"");
    return 1;
}

platform::LResult RecorderCommands::stop() {
    if (!recorder_) {
        return 0;
    }
    buttons_.reset();
    stopping_ = true;
    const uint32_t recorded = recorder_->stop();
    recorder_.reset();
    paused_ = false;
    if (failed_) {
        Log("stopped: the recording failed, its file was not finished");
        return -1;
    }
    const int64_t ended = endedLengthMs_;
    Log("stopped after " + std::to_string(ended >= 0 ? ended : recorded) + " ms");
    return ended >= 0 ? ended : recorded;
}

void RecorderCommands::stopRecording() { stop(); }

platform::LResult RecorderCommands::pause() {
    if (!recorder_ || paused_) {
        return 0;
    }
    recorder_->pause();
    paused_ = true;
    return 1;
}

platform::LResult RecorderCommands::resume() {
    if (!recorder_ || !paused_) {
        return 0;
    }
    const uint32_t pausedMs = recorder_->resume();
    pausedMs_ += pausedMs;
    paused_ = false;
    return pausedMs;
}

platform::LResult RecorderCommands::pickArea(platform::WindowHandle from) {
    area_ = type_ == RecordType::Area ? picker_.pick() : PickedArea{};
    const std::string answer = AreaText(area_);
    Log("area " + answer);
    if (from == 0) {
        Log("area: no window to answer");
        return 0;
    }
    const platform::SendResult sent = platform::Window::sendCopyData(from, 0, 0, answer + '\0');
    if (!sent.ok()) {
        Log("area: the answer did not reach its window");
    }
    return 0;
}

void RecorderCommands::onRecordFinished(bool fileFinished) {
    failed_ = !fileFinished;
    if (stopping_) {
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startedAt_).count();
    endedLengthMs_ = std::max<int64_t>(0, elapsed - pausedMs_);
    Log("the recording ended by itself");
}

}  // namespace record
