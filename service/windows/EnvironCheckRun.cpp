#include "service/windows/EnvironCheckRun.h"

#include <Poco/Net/NetException.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/log/LogFront.h"
#include "service/windows/SiteProbe.h"
#include "service/windows/SpeechProbe.h"
#include "service/windows/SpeedProbe.h"

namespace {

// A clock further off than this fails the transcription (its signature
// carries the time).
constexpr long long kClockToleranceSeconds = 240;
// A clock further off than 15 days gets a row of its own.
constexpr long long kClockDaysRowSeconds = 1296000;
// The microphone check collects the device's state changes until then.
constexpr int kMicrophoneWindowMs = 25000;
// The speed test gets at least 30 s, at most 40 s.
constexpr int kSpeedMinimumMs = 30000;
constexpr int kSpeedLimitMs = 40000;
// A faster pace never gives the upload itself less than this.
constexpr int kShortestSpeedLimitMs = 5000;
constexpr int kPollMs = 100;

const char* const kTranscriptionClockText = "本机电脑时间与实际时间相差超过4分钟，无法实现声音转文字";
const char* const kTranscriptionLimitedText = "当前网络存在限制，无法实现声音转文字，请通过用户反馈提交相关信息";
const char* const kTranscriptionNoNetworkText = "当前无网络，无法实现声音转文字";

std::string Format(const char* format, auto value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

EnvironCheckRun::EnvironCheckRun(EnvironCheckSettings settings, CheckRecords& records, CheckRunHost& host,
                                 const std::atomic<bool>& stop)
    : _settings(std::move(settings)), _records(records), _host(host), _stop(stop) {}

EnvironCheckRun::~EnvironCheckRun() = default;

void EnvironCheckRun::RunChecks() {
    _finished = false;
    _host.ClearMicStateChanges();
    _runStart = _speedStart = std::chrono::steady_clock::now();
    try {
        CheckLoginEnvironment();
        CheckReceiver();
        CheckMicrophone();
        CheckNetwork();
        CheckTranscription();
        _finished = true;
    } catch (const Stopped&) {
        Log::Info("environment check: the run was stopped");
    }
    if (_speed) _speed->Join();
}

void EnvironCheckRun::CheckLoginEnvironment() {
    Report(kCheckChecking, "正在检测登录环境...");
    const SiteAnswer site = ProbeSite(_settings.siteUrl, _stop, std::time(nullptr));
    Sleep(3000);
    if (!site.reachable) {
        _siteReachable = false;
        Report(kCheckFailed, "当前网络访问限制，无法访问" + _settings.siteHost);
        return;
    }
    Report(kCheckPassed, "当前无网络限制可正常访问Lumora官网");
    if (site.clockKnown) {
        _clockOffsetTooLarge = site.offsetSeconds > kClockToleranceSeconds;
        if (site.offsetSeconds > kClockDaysRowSeconds) {
            Insert(kCheckFailed, Format("本机电脑时间与实际时间相差%d天，请修改为当地实际时间",
                                        static_cast<int>(site.offsetSeconds / 86400)));
        }
    }
    // The upload speed is measured while the devices are checked.
    _speedStart = std::chrono::steady_clock::now();
    _speed = std::make_unique<SpeedProbe>(_settings.programFolder, _settings.speedUrl, _stop);
    _speed->Start();
}

void EnvironCheckRun::CheckReceiver() {
    NextRow();
    Report(kCheckChecking, "正在检测接收盒...");
    Sleep(1000);
    const int receivers = _host.CountReceivers();
    const CheckRunHost::Devices devices = _host.GetDevices();
    if (receivers > 1) {
        Report(kCheckFailed, "检测出多个接收设备，请拔出多余设备，仅插入一个接收设备", "");
    } else if (devices.releaseNumber == -1 || devices.hardType == -1) {
        Report(kCheckWarning, "未连接接收盒硬件，请将接收盒连接到主机或pc、或更换USB连接线",
               _settings.HelpLink("?id=s3"));
    } else {
        Report(kCheckPassed, "接收盒硬件连接正常");
        if (devices.hardType != 3 && !_host.IsMakerEndpointDefault(1)) {
            Insert(kCheckWarning, "请检查当前的播放设备设置，可能导致不能进行扩音", _settings.HelpLink("?id=s4"));
        }
    }
}

void EnvironCheckRun::CheckMicrophone() {
    NextRow();
    Report(kCheckChecking, "正在检测麦克风...");
    Sleep(3000);
    while (MsSince(_runStart) < _settings.Pause(kMicrophoneWindowMs)) Sleep(kPollMs);
    const CheckRunHost::Devices devices = _host.GetDevices();
    const char* const notConnected = "未连接麦克风硬件，请将麦克风开关置为ON，并靠近接收盒";
    if (devices.micState == -1) {
        Report(kCheckWarning, notConnected, _settings.HelpLink("?id=s3"));
        return;
    }
    if (devices.releaseNumber == -1 || devices.hardType == -1) {
        Report(kCheckWarning, notConnected, _settings.HelpLink("?id=s4"));
        return;
    }
    Report(kCheckPassed, "麦克风硬件连接正常");
    if (!_host.IsMakerEndpointDefault(0)) {
        Insert(kCheckWarning, "请检查当前的录制设备设置，可能影响声音的录制与字幕展示", _settings.HelpLink("?id=s4"));
    }
    Log::Debug("电池电量", devices.micPower);
    if (devices.micPower >= 0 && devices.micPower <= 3) Insert(kCheckWarning, "当前麦克风电量不足20%，请及时充电");
    if (devices.micStateChanges >= 3) {
        Insert(kCheckFailed, "当前麦克风信号不稳定，请保证麦克风与接收盒之间无任何遮挡，并保持3m内的距离");
    }
}

void EnvironCheckRun::CheckNetwork() {
    NextRow();
    Report(kCheckChecking, "正在检测网络环境...");
    Sleep(3000);
    int speed = SpeedProbe::kNoNetwork;
    for (;;) {
        const long long waited = MsSince(_speedStart);
        if (waited >= _settings.Pause(kSpeedMinimumMs)) {
            if (!_speed || _speed->IsDone()) {
                speed = _speed ? _speed->SpeedKBps() : SpeedProbe::kNoNetwork;
                break;
            }
            if (waited > std::max(_settings.Pause(kSpeedLimitMs), kShortestSpeedLimitMs)) {
                speed = SpeedProbe::kTimedOut;
                break;
            }
        }
        Sleep(kPollMs);
    }
    const Grade grade = GradeUploadSpeed(speed);
    Report(grade.state, grade.text);
}

void EnvironCheckRun::CheckTranscription() {
    NextRow();
    Report(kCheckChecking, "正在检测转写环境...");
    SpeechProbe probe(_settings.speech, _settings.programFolder / "test.pcm", _stop, _settings.pacePercent);
    try {
        probe.ConnectSpeechSocket();
    } catch (const Poco::Net::DNSException& e) {
        _host.SetLastRow(_index);
        Log::Info("DNSException", e.name());
        Report(kCheckFailed, _siteReachable ? kTranscriptionLimitedText : kTranscriptionNoNetworkText);
        return;
    } catch (const Poco::TimeoutException& e) {
        _host.SetLastRow(_index);
        Log::Info("TimeoutException", e.name());
        Report(kCheckFailed, kTranscriptionLimitedText);
        return;
    } catch (const Poco::Exception& e) {
        Log::Info("Exception", e.name(), ": ", e.displayText());
    }
    if (!probe.HasSocket()) {
        _host.SetLastRow(_index);
        Report(kCheckFailed, _clockOffsetTooLarge ? kTranscriptionClockText : kTranscriptionNoNetworkText);
        return;
    }
    const int score = probe.StreamTestAudio();
    if (_stop) throw Stopped{};
    _host.SetLastRow(_index);
    Log::Info("speech test: score ", score, ", ", probe.SendTimeouts(), " of ", probe.FramesSent(),
              " frames timed out");
    const Grade grade = GradeTranscription(_clockOffsetTooLarge, probe.SendTimeouts(), probe.FramesSent(), score);
    Report(grade.state, grade.text);
}

EnvironCheckRun::Grade EnvironCheckRun::GradeUploadSpeed(int speedKBps) {
    const long long kilobits = 8LL * speedKBps;
    if (kilobits > 1024) return {kCheckPassed, Format("当前上传网速较好，为%.2fMB/s", speedKBps / 1024.0f)};
    if (kilobits > 100) return {kCheckWarning, Format("当前上传网速一般，为%dKB/s", speedKBps)};
    if (kilobits > 0) return {kCheckFailed, Format("当前上传网速较慢，为%dKB/s,可能会影响录制时的字幕展示", speedKBps)};
    if (speedKBps == SpeedProbe::kTimedOut) return {kCheckFailed, "当前上传网速较慢,可能会影响录制时的字幕展示"};
    if (speedKBps == SpeedProbe::kFailed) return {kCheckFailed, "上传网速检测失败，未能完成测速上传"};
    return {kCheckFailed, "当前无网络状态，录制时无法展示字幕"};
}

EnvironCheckRun::Grade EnvironCheckRun::GradeTranscription(bool clockOffsetTooLarge, int sendTimeouts, int framesSent,
                                                           int score) {
    if (clockOffsetTooLarge) return {kCheckFailed, kTranscriptionClockText};
    if (framesSent > 0 && sendTimeouts * 100 / framesSent > 10) return {kCheckFailed, "当前网络延迟较高，转写效果较差"};
    if (score >= 85) return {kCheckPassed, "当前环境转写正常"};
    if (score >= 51) return {kCheckWarning, "当前网络不稳定，转写效果较差"};
    return {kCheckFailed, "当前网络不稳定，转写效果差"};
}

void EnvironCheckRun::Report(CheckItemState state, const std::string& text) {
    _records[_index].text = text;
    Send(kUpdateRowMessage, state);
}

void EnvironCheckRun::Report(CheckItemState state, const std::string& text, const std::string& link) {
    _records[_index].link = link;
    Report(state, text);
}

void EnvironCheckRun::Insert(CheckItemState state, const std::string& text, const std::string& link) {
    if (_index + 1 >= CheckRecords::kCount) {
        Log::Warning("environment check: no room for the row \"", text, "\"");
        return;
    }
    ++_index;
    _records[_index].text = text;
    _records[_index].link = link;
    Send(kInsertRowMessage, state);
}

void EnvironCheckRun::Send(unsigned message, CheckItemState state) {
    if (_stop || !_host.SendRow(message, _index, state)) throw Stopped{};
}

void EnvironCheckRun::Sleep(int designMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(_settings.Pause(designMs));
    while (std::chrono::steady_clock::now() < end) {
        if (_stop) throw Stopped{};
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), end - std::chrono::steady_clock::now()));
    }
    if (_stop) throw Stopped{};
}

long long EnvironCheckRun::MsSince(std::chrono::steady_clock::time_point start) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
