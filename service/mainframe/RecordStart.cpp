#include "service/mainframe/RecordStart.h"

#include <Poco/Exception.h>

#include <iterator>
#include <list>

#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MonitorPlacement.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/speech/Recognizer.h"

namespace {

int IntOr0(const Poco::JSON::Object& object, const char* key) {
    return object.has(key) ? object.get(key).convert<int>() : 0;
}

void SendAreaComplete(const char* recordContinue) {
    Poco::JSON::Object data;
    data.set("recordContinue", recordContinue);
    NotifyPeer(WebClientPort, "areaComplete", 60009, data);
}

}  // namespace

RecordStart::RecordStart(SessionState& session, RecorderHost& host, CaptionControl& captions, Toolbars& toolbars)
    : _session(session), _host(host), _captions(captions), _toolbars(toolbars) {}

void RecordStart::Stop() {
    _host.CancelWait();
    _placementDone.set();
    _copyDataArrived.set();
    _preparations.Stop();
}

void RecordStart::CancelAreaStart() {
    if (_areaType != 1 || !_session.recordStarting) return;
    KillOwnProgramByName("record.exe");
    SendAreaComplete("0");
    _session.recordStarting = false;
    _host.CancelWait();
}

bool RecordStart::OnStartConditionReady(const UDPEventArgs& args) {
    CloseWindowByTitle("浏览文件夹");
    if (_session.IsRecording()) return false;
    _session.recordStarting = true;
    _host.AllowWait();
    _startReady.reset();
    _copyDataArrived.reset();
    {
        std::lock_guard lock(_mutex);
        _areaLocalRect = {};
    }
    InvokeGatewayApi("Vocantis", "switchInputDevice", R"({"scene":"startRecord"})", 123);
    _preparations.Start([this, args] { PrepareRecordStart(args); });
    return true;
}

bool RecordStart::OnRemixType(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("remixType")) {
        _remixType = data.get("remixType").convert<int>();
        _toolbars.SetRemixType(_remixType);
    }
    if (data.has("areaType")) {
        _areaType = data.get("areaType").convert<int>();
        _toolbars.SetAreaType(_areaType);
    }
    if (data.has("recordwnd")) _recordWnd = std::max(1, data.get("recordwnd").convert<int>());
    const int remix = _remixType;
    if (remix == 0 || remix == 1) _captions.GetRecognizer().SetAudioSourceType(0);
    if (remix == 2) _captions.GetRecognizer().SetAudioSourceType(4);
    return true;
}

bool RecordStart::OnRecordContinueResponse(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("canContinue")) {
        _canContinue = data.get("canContinue").convert<int>();
        _placementDone.set();
    }
    return true;
}

bool RecordStart::OnRecordWnd(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("recordwnd")) _recordWnd = std::max(1, data.get("recordwnd").convert<int>());
    return true;
}

void RecordStart::OnCopyData(std::string text) {
    {
        std::lock_guard lock(_mutex);
        _copyDataText = std::move(text);
    }
    _copyDataArrived.set();
}

MonitorRect RecordStart::GetAreaLocalRect() const {
    std::lock_guard lock(_mutex);
    return _areaLocalRect;
}

void RecordStart::PrepareRecordStart(const UDPEventArgs& request) {
    const bool area = _areaType == 1;
    // No slide pictures of the presentation while an area is recorded.
    _session.slidePictureBlock = area;
    try {
        if (!area) ShowCountdownOnMonitor();
        if (!area || PickArea()) PrepareCaptions(request, area);
    } catch (const std::exception& e) {
        Log::Error("PrepareRecordStart: ", e.what());
    }
    Log::Info("Thread init over!");
    _startReady.set();
}

bool RecordStart::PickArea() {
    // The toolbar stays where it is while the teacher picks the area.
    _toolbars.PostKeepOnTop(true);
    _placementDone.reset();
    _host.StartRecorderHost(true);
    if (_host.WaitCancelled()) {
        // Cancelled: the toolbar is kept on top again, as after any other end.
        _toolbars.PostKeepOnTop(false);
        FinishedRecordOnGateway();
        return false;
    }
    {
        // A text of an earlier exchange must not pass for the answer.
        std::lock_guard lock(_mutex);
        _copyDataText.clear();
    }
    _copyDataArrived.reset();
    _host.SendAreaQuery();
    _copyDataArrived.wait(kAreaAnswerMs);
    std::string answer;
    {
        std::lock_guard lock(_mutex);
        answer = _copyDataText;
    }
    if (answer.empty() || _preparations.Stopping()) {
        Log::Warning("no area from the recorder host");
        Abandon(true);
        return false;
    }
    Log::Info(answer);
    MonitorRect screen, local;
    try {
        const Poco::JSON::Object area = ParseCommandData(answer);
        screen = {IntOr0(area, "left"), IntOr0(area, "top"), IntOr0(area, "right"), IntOr0(area, "bottom")};
        local = {IntOr0(area, "localleft"), IntOr0(area, "localtop"), IntOr0(area, "localright"),
                 IntOr0(area, "localbottom")};
    } catch (const Poco::Exception& e) {
        Log::Error("the recorder host's area is no JSON object: ", e.displayText());
        Abandon(true);
        return false;
    }
    {
        std::lock_guard lock(_mutex);
        _areaLocalRect = {local.left + 1, local.top + 1, local.right - 1, local.bottom - 1};
    }
    if (screen.left <= 0 && screen.top <= 0 && screen.right <= 0 && screen.bottom <= 0) {
        Abandon(true);
        return false;
    }
    SendAreaComplete("1");
    if (!_placementDone.wait(kConfirmMs) || _preparations.Stopping()) {
        Abandon(true);
        return false;
    }
    if (_canContinue == 0) {
        Abandon(false);
        return false;
    }
    // The host's local values are relative to the area's monitor; its
    // screen values name the monitor that holds it.
    const MonitorRect shown = ConvertRectToMonitor(screen, ReadMonitorModes());
    Log::Info("localRect", local.left, ",", local.top, ",", local.right, ",", local.bottom);
    if (_countdown.show) _countdown.show(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top);
    return true;
}

void RecordStart::ShowCountdownOnMonitor() {
    if (!_countdown.show) return;
    const std::list<MonitorRect> monitors = EnumMonitors();
    if (monitors.empty()) return;
    // A monitor number that is no longer there counts as the first.
    const int number = _recordWnd;
    auto monitor = monitors.begin();
    if (number >= 1 && number <= static_cast<int>(monitors.size())) std::advance(monitor, number - 1);
    _countdown.show(monitor->left, monitor->top, monitor->right - monitor->left, monitor->bottom - monitor->top);
}

void RecordStart::PrepareCaptions(const UDPEventArgs& args, bool area) {
    const std::int64_t t0 = MonotonicMs();
    int language = 2;
    std::string hotId;
    try {
        const Poco::JSON::Object request = args.GetDataObject();
        Log::Info("rec start msc !", args.GetDataText());
        if (request.has("language")) {
            language = request.get("language").convert<int>();
            _session.languageCode = language >= 5 && language <= 7 ? 5 : language;
        }
        if (request.has("hotId")) hotId = request.get("hotId").convert<std::string>();
        if (request.has("translateType")) {
            _session.translateType = request.get("translateType").convert<int>();
            Log::Info("record zmxs------", _session.translateType.load());
            _toolbars.SetTranslateType(_session.translateType != 0);
        }
    } catch (const Poco::Exception&) {
        Log::Error("get hotId or language error");
    }
    std::string testHot;
    lumo::app::GetServiceConfigString("TestHot", &testHot);
    if (!testHot.empty()) hotId = testHot;
    const int remix = _remixType;
    if (remix == 0 || remix == 1) _captions.GetRecognizer().SetAudioSourceType(0);
    if (remix == 2) _captions.GetRecognizer().SetAudioSourceType(4);
    const int result = _captions.StartMsc(language, hotId, false);
    _session.engineType = result == -2 ? -1 : result;
    Poco::JSON::Object engine;
    engine.set("type", result);
    NotifyPeer(WebClientPort, "EngineType", 60001, engine);
    GetPersistentTopicMsgs("lumo-pavo-course");
    if (!area) _host.StartRecorderHost(false);
    if (_countdown.recorderStarted) _countdown.recorderStarted();
    const std::int64_t left = kCountdownMs - (MonotonicMs() - t0);
    if (left > 0 && _preparations.WaitForStop(static_cast<int>(left))) return;
    _captions.GetRecognizer().SetAudioEnabled(true);
    Poco::JSON::Object wait;
    wait.set("waitStart", "123");
    NotifyPeer(WebClientPort, "waitStart", 60001, wait);
    if (_countdown.end) _countdown.end();
    _toolbars.PostKeepOnTop(false);
}

void RecordStart::Abandon(bool tellClient) {
    _host.CloseHost();
    if (tellClient) SendAreaComplete("0");
    _session.recordStarting = false;
    _toolbars.PostKeepOnTop(false);
    FinishedRecordOnGateway();
}

void RecordStart::FinishedRecordOnGateway() {
    InvokeGatewayApi("Vocantis", "switchInputDevice", R"({"scene":"finishedRecord"})", 123);
}
