#include "service/mainframe/Recording.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include <chrono>
#include <future>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"
#include "common/runtime/UDPSender.h"
#include "service/core/Monitors.h"
#include "service/core/config/ServiceIniSettings.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/DeviceQueryWorker.h"
#include "service/devices/VadFolder.h"
#include "service/events/EventHub.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/ClientCommands.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/LessonHandOver.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecordTimer.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/RecordingPeer.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/UdpJsonResponse.h"
#include "service/speech/Recognizer.h"

namespace {

enum ClientCommand { kPauseCommand = 10, kResumeCommand = 11, kStopCommand = 12 };

// The recorder's reports and the reminders they raise.
constexpr int kMemoryShortage = 4;  // 1263
constexpr int kNoSound = 6035;      // 6034
constexpr int kLittleSound = 6036;  // 6034

void Answer(const UDPEventArgs& args, const Poco::JSON::Object& data) {
    UDPSender(args.GetSender()).Send(UdpJsonResponse(200, args.GetId(), data).ToString());
}

// The name the lesson was started with, from its record.
std::string CourseNameOfLesson() {
    try {
        const Poco::JSON::Object info = ReadJsonObjectFile(GetCourseInfoPath());
        return info.has("weikeName") ? info.get("weikeName").convert<std::string>() : std::string();
    } catch (const Poco::Exception& e) {
        Log::Error("the lesson's record cannot be read for its name: ", e.displayText());
        return {};
    }
}

void NotifyUploadTool(const std::string& req) { NotifyPeer(UploadToolPort, req, 1102, Poco::JSON::Object()); }

// Devices ready for captions of the lesson: the receiver box with the
// microphone or pen, or offline captions.
bool DevicesReady(const SessionState& session) {
    const DeviceManager& devices = DeviceManager::GetInstance();
    return (devices.IsBoxConnected() && devices.IsMicConnected()) || session.translateType == 1;
}

// A recording may start (or resume): with the receiver box, without the
// hardware check, or with offline captions.
bool StartCondition(const SessionState& session) {
    return DeviceManager::GetInstance().IsBoxConnected() || !session.checkHardware || session.translateType == 1;
}

std::string ServiceVersion() {
    std::string path, version;
    GetFileVersionString("ProductVersion", lumo::app::GetModulePathA(path), version);
    return lumo::app::AnsiToUtf8(version);
}

}  // namespace

Recording::Recording(SessionState& session, CompanionLink& companions, RecorderHost& host, RecordStart& recordStart,
                     RecordingPeer& peer, ClientCommands& clientCommands, CaptionControl& captions, Toolbars& toolbars)
    : _session(session),
      _companions(companions),
      _host(host),
      _recordStart(recordStart),
      _peer(peer),
      _clientCommands(clientCommands),
      _captions(captions),
      _toolbars(toolbars) {
    EventHub::Instance()->RecordTimerEvent() += Poco::delegate(this, &Recording::OnRecordTimer);
}

Recording::~Recording() {
    Stop();
    EventHub::Instance()->RecordTimerEvent() -= Poco::delegate(this, &Recording::OnRecordTimer);
}

void Recording::Stop() { _queue.Stop(); }

bool Recording::Queue(const UDPEventArgs& args, Branch branch) {
    _queue.Post([this, args, branch] {
        if ((this->*branch)(args)) LogCommandEnd(args.GetCommand());
    });
    return false;
}

bool Recording::OnStartRecorder(const UDPEventArgs& args) { return Queue(args, &Recording::StartRecorderBranch); }
bool Recording::OnStopRecorder(const UDPEventArgs& args) { return Queue(args, &Recording::StopRecorderBranch); }
bool Recording::OnPause(const UDPEventArgs& args) { return Queue(args, &Recording::PauseBranch); }
bool Recording::OnResume(const UDPEventArgs& args) { return Queue(args, &Recording::ResumeBranch); }
bool Recording::OnSoundDetection(const UDPEventArgs& args) { return Queue(args, &Recording::SoundDetectionBranch); }

// The toolbar corrects its time display by it; a bad value ends the
// branch.
bool Recording::OnCheckTime(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    _toolbars.SetRecordTiming(data.has("recordtiming") ? data.get("recordtiming").convert<int>() : 0);
    return true;
}

bool Recording::StartRecorderBranch(const UDPEventArgs& args) {
    if (_host.IsRecorderRunning()) {
        Log::Info("rec already start recorder !");
        return false;
    }
    if (!_captions.GetRecognizer().IsStarted()) {
        Log::Info("opeataton fast, recorder already stop !");
        return false;
    }
    CloseWindowByTitle("浏览文件夹");
    const std::string text = args.GetDataText();
    Log::Info("rec start recorder !", text);
    bool started = false;
    try {
        _companions.StartUploadTool();
        const bool ready = DevicesReady(_session);
        Poco::JSON::Object reply;
        if (!ready) {
            _session.recordStarting = false;
            _session.recordRunning = false;
        }
        std::string courseId;
        if (StartCondition(_session)) {
            started = StartFromRequest(args.GetDataObject(), courseId);
        }
        reply.set("devStatus", ready ? 1 : 0);
        reply.set("startrecorder", ready && started ? 0 : -1);
        reply.set("action", "startrecorder");
        reply.set("path", GetCourseTextPath());
        reply.set("infoPath", GetCourseInfoPath());
        Answer(args, reply);
        Log::Info("rec start recorder ! rsp info:", UdpJsonResponse(200, args.GetId(), reply).ToString());
        if (started) {
            _session.imageTriggered = false;
            PrepareVadFolder();
            if (_slideHooks.followPresentation) _slideHooks.followPresentation(true);
            if (_toolbars.PostRecordEvent(Toolbars::kRecordStarted)) Log::Info("CMD_KEY_START_RECORDER");
            _peer.SendRecordToSecondRecorder(courseId, RecordingPeer::kStart, GetCourseDir());
        }
    } catch (const Poco::Exception& e) {
        Log::Error("recorder start exception!", e.name(), ": ", e.displayText());
    }
    if (!started) {
        // Nothing records: the upload tool and the peers hear nothing.
        _session.recordStarting = false;
        _session.recordRunning = false;
        Log::Error("no recording started");
        return true;
    }
    _session.recordIdle.reset();
    _audioWarnings = true;
    NotifyUploadTool("record_start");
    if (!_session.clockOk && _session.translateType != 1) {
        _clientCommands.OnClientCommand(kStopCommand);
        NotifyUploadTool("timeUnCorrect");
    }
    _session.clockOk = true;
    return true;
}

bool Recording::StartFromRequest(const Poco::JSON::Object& data, std::string& courseId) {
    SetDataRootPath(UrlDecode(data.get("datapath").convert<std::string>()));
    int maxTime = 120000;
    int screen = 1;
    bool followPpt = true;
    int quality = 0;
    const Poco::Dynamic::Var max = data.get("maxtime");
    if (max.isEmpty()) throw Poco::NotFoundException("maxtime");
    if (max.convert<int>() != 0) maxTime = max.convert<int>();
    if (data.has("recordScreenNum")) {
        screen = data.get("recordScreenNum").convert<int>();
        if (_recordStart.GetAreaType() == 0) {
            CurrentScreenNumber = screen;
        } else {
            screen = CurrentScreenNumber;
        }
    }
    if (data.has("isFollowPpt")) followPpt = (data.get("isFollowPpt").convert<int>() & 0xFF) != 0;
    if (data.has("isSupportPage")) _session.volumeKeysTurnPages = data.get("isSupportPage").convert<int>();
    if (data.has("videoQualityOption")) quality = data.get("videoQualityOption").convert<int>();
    if (StartRecord(maxTime, screen, followPpt, quality) != 0) return false;
    WriteCourseInfo(data, courseId);
    return true;
}

void Recording::WriteCourseInfo(const Poco::JSON::Object& data, std::string& courseId) {
    Poco::JSON::Object info;
    for (const char* key : {"userId", "subject", "weikeId", "createTime", "className", "phase", "teachId"}) {
        if (!data.has(key)) continue;
        const std::string value = data.get(key).convert<std::string>();
        info.set(key, value);
        if (std::string(key) == "weikeId") courseId = value;
    }
    if (data.has("weikeName")) info.set("weikeName", UrlDecode(data.get("weikeName").convert<std::string>()));
    if (data.has("isOpenRename")) _isOpenRename = data.get("isOpenRename").convert<int>();
    info.set("exeVersion", ServiceVersion());
    info.set("isUploadVad", true);
    // The USB microphone's option is not known here: 1 while one is there.
    info.set("hardWareOption", DeviceManager::GetInstance().IsMicConnected() ? 1 : -1);
    WriteJsonObjectFile(GetCourseInfoPath(), info);
}

int Recording::StartRecord(int maxTimeMs, int recordScreenNum, bool isFollowPpt, int videoQualityOption) {
    if (maxTimeMs == 0) maxTimeMs = 120000;
    const RecordSettings record = ServiceIniSettings(videoQualityOption != 0).GetRecordSettings();
    RecorderVideoSettings video;
    video.videoQuality = videoQualityOption;
    video.fps = record.Fps;
    video.scale = record.Scale;
    video.bitrate = record.BitRate;
    video.bframe = _recordStart.GetRemixType();
    video.gop = record.GopSize;
    video.profile = record.Profile;
    video.tune = record.Tune;
    video.control = record.BitRateControl;
    _host.SendRecorderVideoSettings(video);
    {
        std::lock_guard lock(_timerMutex);
        _timer.reset();
        _timer = std::make_unique<RecordTimer>(maxTimeMs);
    }
    RecorderOutputSettings output;
    output.file = GetCourseVideoPath();
    output.mp3File = GetCourseAudioPath();
    output.recordScreenNum = recordScreenNum;
    output.isFollowPpt = isFollowPpt;
    output.mouseShow = _session.mouseShow;
    output.clickShow = _session.clickShow;
    output.lightShow = _session.lightShow;
    output.mouseSize = _session.mouseSize;
    _host.SendRecorderOutput(output);
    if (!_host.SendRecorderStart()) {
        std::lock_guard lock(_timerMutex);
        _timer.reset();
        return -1;
    }
    if (_slideHooks.capturePicture) _slideHooks.capturePicture();
    StartProcess(ProgramCommandLine(L"./Sondrel.exe", SourceFlag(_session.WynMode())), kShowNormal);
    _recordStart.RecordingRuns();
    if (_recordStart.GetRemixType() != 2) CheckMicrophoneAccess();
    return 0;
}

void Recording::CheckMicrophoneAccess() {
    constexpr std::uint32_t kAccessDenied = 0x80070005;
    std::future<std::uint32_t> check = std::async(std::launch::async, &CheckDefaultMicrophone);
    while (check.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    }
    if (check.get() != kAccessDenied) return;
    // The recording stays started: the toolbar's stop and the reminder make
    // the web-page client end it.
    Log::Info("the microphone is denied to the service: the recording is stopped");
    _clientCommands.OnClientCommand(kStopCommand);
    Poco::JSON::Object remind;
    remind.set("remindType", "MicPrivacy");
    NotifyPeer(WebClientPort, "strongRemind", 60009, remind);
}

void Recording::SetNamingHook(std::function<bool(const std::string& proposedName)> askForName) {
    _askForName = std::move(askForName);
}

void Recording::SetSlideHooks(SlideHooks hooks) { _slideHooks = std::move(hooks); }

void Recording::SetReminderHooks(ReminderHooks hooks) { _reminders = std::move(hooks); }

bool Recording::StopRecorderBranch(const UDPEventArgs& args) {
    if (_reminders.closeSoundCheck) _reminders.closeSoundCheck();
    if (!_recordStart.WaitStartReady(kStartReadyWaitMs)) {
        Log::Error("the start preparation still runs: the stop goes on");
    }
    const Poco::JSON::Object data = args.GetDataObject();
    Log::Info("rec stop recorder !", args.GetDataText());
    StopOutcome outcome;
    try {
        int duration = 1;
        outcome = StopRecord();
        _session.recordStarting = false;
        _session.recordRunning = false;
        _toolbars.PostRecordEvent(Toolbars::kRecordStopped);
        _toolbars.SetRecordTiming(0);
        _peer.SendRecordToSecondRecorder("", RecordingPeer::kStop, GetCourseDir());
        if (data.has("duration")) duration = data.get("duration").convert<int>();
        if (outcome.state != StopOutcome::kStopped) {
            Log::Warning("no lesson to hand over");
        } else if (duration == 0) {
            Log::Info("the lesson is too short: it is not uploaded");
        } else {
            // Without a naming dialog a lesson to be named goes at once.
            const bool waitsForName = _isOpenRename == 2 && _askForName && _askForName(CourseNameOfLesson());
            _isOpenRename = 0;
            if (!waitsForName) NotifyUploadPath(_peer);
        }
        Log::Info("rec stop recorder done !", outcome.state == StopOutcome::kStopped ? outcome.lengthMs : -1);
    } catch (const Poco::Exception& e) {
        Log::Info("rec stop recorder exception!", e.displayText());
    }
    _session.recordIdle.set();
    Log::Info("rec start stop ppt event  !");
    if (_slideHooks.followPresentation) _slideHooks.followPresentation(false);
    Log::Info("rec end stop ppt event  !");
    if (outcome.state == StopOutcome::kStopped) NotifyUploadTool("record_end");
    InvokeGatewayApi("Vocantis", "switchInputDevice", R"({"scene":"finishedRecord"})", 123);
    return true;
}

Recording::StopOutcome Recording::StopRecord() {
    StopOutcome outcome;
    // A host slow to answer (a busy machine) is still asked to stop: the query
    // may take as long as the stop would, or the lesson would be left running.
    if (_host.IsRecorderRunning(RecorderHost::kStopTimeoutMs)) {
        CloseWindowByTitle("sondrel");
        const std::int64_t stopTime = EpochMs();
        const std::int64_t elapsed = GetElapsed();
        const std::optional<std::int64_t> length = _host.SendRecorderStop();
        _session.recordRunning = false;
        if (length) {
            outcome = {StopOutcome::kStopped, *length};
            CompleteCourseInfo(*length, stopTime, elapsed);
        } else {
            outcome.state = StopOutcome::kFailed;
        }
    }
    {
        std::lock_guard lock(_timerMutex);
        _timer.reset();
    }
    _session.netNoticeArmed = true;
    _session.offlineRecording = false;
    _host.CloseHost();
    _session.engineType = -1;
    _session.ResetCourseRecordId();
    return outcome;
}

void Recording::CompleteCourseInfo(std::int64_t lengthMs, std::int64_t stopTimeMs, std::int64_t elapsedMs) {
    const std::string path = GetCourseInfoPath();
    Poco::JSON::Object info;
    try {
        info = ReadJsonObjectFile(path);
    } catch (const Poco::Exception& e) {
        Log::Error("the lesson's record ", path, " is unreadable and is written anew: ", e.displayText());
    }
    const auto text = [&info](const char* key) {
        return info.has(key) ? info.get(key).convert<std::string>() : std::string();
    };
    info.set("videoLength", lengthMs);
    // 257 once a picture was taken.
    info.set("isUploadVad", 1 + 256 * (_session.imageTriggered ? 1 : 0));
    info.set("endTime", std::to_string(stopTimeMs));
    const int engineType = _session.engineType;
    int translateType = _session.translateType;
    Log::Info("send time to server :", engineType, " ", translateType);
    int engineKind = 0;
    if (!text("createTime").empty() && (translateType == 0 || translateType == 2) && engineType != -1) {
        engineKind = engineType == 0 ? 2 : engineType == 2 ? 1 : 0;
        Log::Debug("transcription duration not reported: ", text("weikeId"), " ", text("userId"), " ", engineKind);
    }
    Recognizer& recognizer = _captions.GetRecognizer();
    int offlineAudio = 1;
    if (translateType != 1) {
        offlineAudio = recognizer.GetOfflineCount() > 0 ? 1 : 0;
        translateType = recognizer.CheckOfflineRatio(static_cast<double>(elapsedMs));
        _session.translateType = translateType;
    }
    info.set("isContainOfflineAudio", offlineAudio);
    info.set("translateType", translateType);
    info.set("courseId", _session.CourseIdOfLesson());
    info.set("zmxs", std::to_string(engineKind * 16 + _session.languageCode));
    WriteJsonObjectFile(path, info);
}

bool Recording::PauseBranch(const UDPEventArgs& args) {
    Log::Info("rec pause recorder !", args.GetDataText());
    try {
        const int result = PauseRecord();
        Poco::JSON::Object answer;
        answer.set("action", "pause");
        answer.set("pause", result == 0 ? 0 : -1);
        Answer(args, answer);
        if (result == 0) {
            _toolbars.PostRecordEvent(Toolbars::kRecordPaused);
            _peer.SendRecordToSecondRecorder("", RecordingPeer::kPause, GetCourseDir());
        }
    } catch (const Poco::Exception& e) {
        Log::Info("rec pause recorder exception!", e.displayText());
    }
    return true;
}

bool Recording::ResumeBranch(const UDPEventArgs& args) {
    if (_reminders.closeSoundCheck) _reminders.closeSoundCheck();
    Log::Info("qorv_Velmaro::rec resume recorder !", args.GetDataText());
    try {
        const bool condition = StartCondition(_session);
        Poco::JSON::Object answer;
        answer.set("devStatus", condition ? 1 : 0);
        answer.set("resume", condition ? 0 : -1);
        if (condition && ResumeRecord() == 0) {
            _toolbars.PostRecordEvent(Toolbars::kRecordResumed);
            _peer.SendRecordToSecondRecorder("", RecordingPeer::kResume, GetCourseDir());
        }
        answer.set("action", "resume");
        Answer(args, answer);
        Log::Info("qorv_Velmaro::resume recorder ! rsp info:", UdpJsonResponse(200, args.GetId(), answer).ToString());
    } catch (const Poco::Exception& e) {
        Log::Error("qorv_Velmaro::recorder resume exception!", e.displayText());
    }
    return true;
}

bool Recording::SoundDetectionBranch(const UDPEventArgs&) {
    if (_host.IsRecorderRunning()) _audioWarnings = false;
    return true;
}

int Recording::PauseRecord() {
    if (_slideHooks.followPresentation) _slideHooks.followPresentation(false);
    if (!_timer || _host.IsRecorderPaused()) return -1;
    _host.SendRecorderPause();
    _timer->Stop();
    if (_captions.GetRecognizer().IsStarted()) _captions.GetRecognizer().Pause();
    return 0;
}

int Recording::ResumeRecord() {
    if (_slideHooks.followPresentation) _slideHooks.followPresentation(true);
    if (!_timer || !_host.IsRecorderPaused()) return -1;
    const std::int64_t pausedMs = _host.SendRecorderResume();
    _timer->Resume(pausedMs);
    if (_captions.GetRecognizer().IsStarted()) _captions.GetRecognizer().Resume();
    return 0;
}

std::int64_t Recording::GetElapsed() const {
    std::lock_guard lock(_timerMutex);
    return _timer ? _timer->GetElapsed() : 0;
}

void Recording::OnRecorderReport(int code) {
    Log::Info("record exception,stop record");
    switch (code) {
        case -12:
            Log::Info("memery not enough");
            if (_reminders.recordRemind) _reminders.recordRemind(kMemoryShortage);
            _clientCommands.OnClientCommand(kStopCommand);
            break;
        case -5:
            _clientCommands.OnClientCommand(kStopCommand);
            break;
        case -101:
        case -102:
            if (!_audioWarnings) break;
            Log::Info(code == -101 ? "no audio input" : "audio input is less");
            if (_reminders.soundRemind) _reminders.soundRemind(code == -101 ? kNoSound : kLittleSound);
            _clientCommands.OnClientCommand(kPauseCommand);
            break;
        default:
            break;
    }
}

void Recording::OnSoundCheckAnswer(bool stopWarnings) {
    if (!_host.IsRecorderRunning()) return;
    if (stopWarnings) _audioWarnings = false;
    if (_host.IsRecorderPaused()) _clientCommands.OnClientCommand(kResumeCommand);
}

void Recording::OnRecordTimer(const void*, MRecordTimerEventArgs&) {
    Poco::JSON::Object data;
    data.set("action", "stoprecorder");
    data.set("stoprecorder", 0);
    NotifyPeer(WebClientPort, "stoprecorder", 60001, data);
}
