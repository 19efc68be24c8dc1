#include "service/mainframe/CaptionCommands.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>

#include <cstdlib>
#include <vector>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "platform/window/Window.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/Recording.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/UdpJsonResponse.h"
#include "service/speech/FileSinkEngine.h"
#include "service/speech/Recognizer.h"
#include "service/speech/WebsocketRecognizer.h"

namespace {

constexpr platform::MessageId kShowCaptionMessage = 2028;

void Answer(const UDPEventArgs& args, const char* key, int value) {
    Poco::JSON::Object data;
    data.set(key, value);
    UDPSender(args.GetSender()).Send(UdpJsonResponse(200, args.GetId(), data).ToString());
}

// The value-differs-from-zero test: a missing key differs from everything;
// a value that is no whole number throws.
bool DiffersFromZero(const Poco::JSON::Object& data, const std::string& key) {
    const Poco::Dynamic::Var value = data.get(key);
    return value.isEmpty() || value.convert<int>() != 0;
}

}  // namespace

CaptionCommands::CaptionCommands(SessionState& session, CaptionControl& captions, RecordStart& recordStart,
                                 Toolbars& toolbars, Hooks hooks)
    : _session(session),
      _captions(captions),
      _recordStart(recordStart),
      _toolbars(toolbars),
      _hooks(std::move(hooks)),
      _results(captions.GetRecognizer(), _hooks.recordTime) {}

bool CaptionCommands::OnStartMsc(const UDPEventArgs& args) {
    CloseWindowByTitle("浏览文件夹");
    int language = 2;
    std::string hotWordId;
    try {
        const std::string text = args.GetDataText();
        Log::Info("rec start msc !", text);
        const Poco::JSON::Object data = args.GetDataObject();
        if (DiffersFromZero(data, "language")) {
            language = data.get("language").convert<int>();
            _session.languageCode = language;
        }
        if (DiffersFromZero(data, "hotId")) hotWordId = data.get("hotId").convert<std::string>();
        if (data.has("translateType")) {
            _session.translateType = data.get("translateType").convert<int>();
            _toolbars.SetTranslateType(_session.translateType != 0);
        }
        if (data.has("courseId")) _session.SetCourseId(data.get("courseId").convert<std::string>());
    } catch (const Poco::Exception&) {
        Log::Error("get hotId or language error");
    }
    try {
        _captions.StartMsc(language, hotWordId, false);
        Answer(args, "startmsc", 0);
    } catch (const std::exception&) {
        // The start's or the answer's failure is not the requester's.
    }
    if (_hooks.fetchPersistentTopic) _hooks.fetchPersistentTopic("lumo-pavo-course");
    return true;
}

bool CaptionCommands::OnStopMsc(const UDPEventArgs& args) {
    // A recording start being prepared ends first; bounded, so that a stuck
    // preparation cannot hold the receive thread for good.
    if (!_recordStart.WaitStartReady(Recording::kStartReadyWaitMs)) {
        Log::Error("the start preparation still runs: the caption stop goes on");
    }
    Log::Info("rece stop msc !", args.GetDataText());
    try {
        Log::Info(L"StopMsc start !");
        const int result = _captions.StopMsc(false);
        Log::Info(L"StopMsc end !");
        Answer(args, "stopmic", result);
    } catch (const std::exception&) {
        // Not the requester's business.
    }
    return true;
}

bool CaptionCommands::OnRestartMsc(const UDPEventArgs& args) {
    const std::string text = args.GetDataText();
    try {
        Log::Info("rec restart msc !", text);
        const Poco::JSON::Object data = args.GetDataObject();
        int language = 2;
        std::string hotWordId;
        if (DiffersFromZero(data, "language")) {
            language = data.get("language").convert<int>();
            const int current = _session.languageCode;
            if ((current == 2 || current == 3) && (language == 1 || language == 4)) _session.languageCode = language;
            if (language > 4 && language < 8) _session.languageCode = 5;
            if (language >= 8 && language <= 10) _session.languageCode = language;
        }
        if (data.has("hotId")) hotWordId = data.get("hotId").convert<std::string>();
        Recognizer& recognizer = _captions.GetRecognizer();
        if (!recognizer.IsStarted() || recognizer.GetLanguage() == language) return false;
        if (recognizer.IsPaused()) {
            recognizer.SetLanguage(language);
        } else {
            _captions.StopMsc(true);
            _captions.StartMsc(language, hotWordId, true);
        }
    } catch (const Poco::Exception& e) {
        Log::Error("Parse Received message:", text, " msg", e.displayText());
    }
    return true;
}

bool CaptionCommands::OnOffLine(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    Log::Info(args.GetDataText());
    if (!data.has("from")) {
        if (!_session.IsRecording() || _session.translateType == 1 || _session.engineType == 0) return false;
        // Once a recording, while the toolbar's ball is shown, the tip window
        // gives the teacher the strong reminder "netException".
        if (_toolbars.IsBallShown() && _session.netNoticeArmed.exchange(false)) {
            const int engine = _session.engineType;
            if (engine != 0 && engine != -1 && _hooks.netReminder) _hooks.netReminder();
        }
        OnNeterr();
        return true;
    }
    if (!_session.IsRecording() || _session.translateType == 1) return false;
    _session.offlineRecording = true;
    _captions.GetRecognizer().StartOfflineAudio(GetCourseOfflineDir(), static_cast<int>(_hooks.recordTime()),
                                                EpochMs());
    return true;
}

bool CaptionCommands::OnOnLine(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    Log::Info(args.GetDataText());
    if (!data.has("from")) {
        OnNetOk();
        return true;
    }
    if (_session.translateType == 1) return false;
    _session.offlineRecording = false;
    _captions.GetRecognizer().EndOfflineAudio(static_cast<int>(_hooks.recordTime()), EpochMs(), 0);
    return true;
}

bool CaptionCommands::OnTranslateType(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("translateType")) {
        _session.translateType = data.get("translateType").convert<int>();
        _toolbars.SetTranslateType(_session.translateType != 0);
    }
    return true;
}

bool CaptionCommands::OnShowCaption(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    const int forceShow = data.get("forceshow").convert<int>();
    if (const platform::WindowHandle window = platform::Window::findByClass("CaptionWnd")) {
        platform::Window::postMessage(window, kShowCaptionMessage, static_cast<platform::WParam>(forceShow));
    }
    return true;
}

void CaptionCommands::OnRecognizerResult(const void* sender, RecognizerResultEventArgs& args) {
    _results.OnRecognizerResult(sender, args);
}

void CaptionCommands::ApplyEngineRange() { _captions.GetRecognizer().SetEngineRange(EngineRangeFromSettings()); }

void CaptionCommands::ApplyAudioSink() {
    std::string path;
    lumo::app::GetServiceConfigString("CaptionAudioSink", &path);
    if (path.empty()) return;
    Log::Info("caption audio goes to ", path);
    WebsocketRecognizer::GetInstance()->SetEngineConnector(std::make_shared<FileSinkConnector>(path, 1));
}
