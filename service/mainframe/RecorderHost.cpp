#include "service/mainframe/RecorderHost.h"

#include <Poco/JSON/Object.h>

#include <chrono>
#include <thread>

#include "common/log/LogFront.h"
#include "common/runtime/JsonWire.h"
#include "platform/Process.h"
#include "platform/window/Window.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"

namespace {

enum Command { kVideo = 0, kOutput, kStart, kStop, kIsRecording, kPause, kResume, kIsPaused, kAreaQuery };

std::string CommandText(int command, Poco::JSON::Object object = Poco::JSON::Object()) {
    object.set("command", command);
    return CompactJson(object);
}

bool StillRunning(platform::ProcessId process) { return process > 0 && !platform::Process::wait(process, 0); }

}  // namespace

RecorderHost::RecorderHost(SessionState& session) : _session(session) {}

bool RecorderHost::StartRecorderHost(bool area) {
    const std::string options =
        std::string(area ? "--recordType=area" : "--recordType=full") + " " + SourceFlag(_session.WynMode());
    platform::ProcessId host = StartProcess(ProgramCommandLine(L"./record.exe", options), kShowHidden);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // A host that did not come up is started once more, as it is.
            Log::Warning("the recorder host shows no window: started again");
            host = StartProcess(ProgramCommandLine(L"./record.exe", ""), kShowHidden);
        }
        // A host still starting (a busy machine slows its start) is waited for
        // rather than joined by a second one, which would take the window's
        // commands as well and outlive the recording.
        for (int round = 0; round < kWindowWaitRounds || (round < kStartingWaitRounds && StillRunning(host)); ++round) {
            if (_cancelWait.wait(100)) {
                Log::Info("recorder host wait cancelled");
                return false;
            }
            if (platform::Window::findByTitle(kWindowTitle) != 0) return true;
        }
    }
    Log::Error("the recorder host shows no window: no recording can start");
    return false;
}

std::optional<platform::LResult> RecorderHost::Send(const std::string& text, int timeoutMs, bool withTerminator) const {
    const platform::WindowHandle host = platform::Window::findByTitle(kWindowTitle);
    if (host == 0) {
        Log::Warning("no recorder host for ", text);
        return std::nullopt;
    }
    const std::string bytes = withTerminator ? text + '\0' : text;
    const platform::SendResult sent = platform::Window::sendCopyData(host, _owner, 0, bytes, timeoutMs);
    if (!sent.ok()) {
        Log::Error("the recorder host did not answer ", text,
                   sent.status == platform::SendStatus::TimedOut ? " in time" : "");
        return std::nullopt;
    }
    return sent.result;
}

bool RecorderHost::SendRecorderVideoSettings(const RecorderVideoSettings& settings) {
    Poco::JSON::Object object;
    object.set("videoQuality", settings.videoQuality);
    object.set("fps", settings.fps);
    object.set("scale", settings.scale);
    object.set("bitrate", settings.bitrate);
    object.set("bframe", settings.bframe);
    object.set("gop", settings.gop);
    object.set("profile", settings.profile);
    object.set("tune", settings.tune);
    object.set("control", settings.control);
    return Send(CommandText(kVideo, object), kCommandTimeoutMs).has_value();
}

bool RecorderHost::SendRecorderOutput(const RecorderOutputSettings& settings) {
    Poco::JSON::Object object;
    object.set("file", settings.file);
    object.set("mp3File", settings.mp3File);
    object.set("recordScreenNum", settings.recordScreenNum);
    object.set("isFollowPpt", settings.isFollowPpt ? 1 : 0);
    object.set("mouseShow", settings.mouseShow);
    object.set("clickShow", settings.clickShow);
    object.set("lightShow", settings.lightShow);
    object.set("mouseSize", settings.mouseSize);
    return Send(CommandText(kOutput, object), kCommandTimeoutMs).has_value();
}

bool RecorderHost::SendRecorderStart() {
    const std::optional<platform::LResult> answer = Send(CommandText(kStart), kStartTimeoutMs);
    const bool started = answer && *answer != 0;
    _session.recordStarting = false;
    _session.recordRunning = started;
    _startTick = started ? MonotonicMs() : 0;
    _pausedTicks = 0;
    if (!started) Log::Error("the recorder host did not start recording");
    return started;
}

std::optional<std::int64_t> RecorderHost::SendRecorderStop() {
    _startTick = 0;
    _pausedTicks = 0;
    const std::optional<platform::LResult> answer = Send(CommandText(kStop), kStopTimeoutMs);
    if (!answer || *answer < 0) {
        Log::Error("the recorder host could not finish the recording");
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*answer);
}

bool RecorderHost::IsRecorderRunning(int timeoutMs) const {
    const std::optional<platform::LResult> answer = Send(CommandText(kIsRecording), timeoutMs);
    return answer && *answer != 0;
}

bool RecorderHost::IsRecorderPaused() const {
    const std::optional<platform::LResult> answer = Send(CommandText(kIsPaused), kQueryTimeoutMs);
    return answer && *answer != 0;
}

bool RecorderHost::SendRecorderPause() {
    _pauseTick = MonotonicMs();
    return Send(CommandText(kPause), kCommandTimeoutMs).has_value();
}

std::int64_t RecorderHost::SendRecorderResume() {
    if (const std::int64_t paused = _pauseTick; paused != 0) _pausedTicks += MonotonicMs() - paused;
    const std::optional<platform::LResult> answer = Send(CommandText(kResume), kCommandTimeoutMs);
    return answer ? static_cast<std::int64_t>(*answer) : 0;
}

bool RecorderHost::SendAreaQuery() {
    // The host reads the text up to its end; this one goes without its zero.
    return Send(CommandText(kAreaQuery), kCommandTimeoutMs, false).has_value();
}

void RecorderHost::CloseHost() const { CloseWindowByTitle(kWindowTitle); }

void RecorderHost::EndHost() const {
    CloseHost();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
    while (!FindOwnProgramsByName("record.exe").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    KillOwnProgramByName("record.exe");
}
