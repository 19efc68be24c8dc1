#include "service/mainframe/EngineCommands.h"

#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/speech/Recognizer.h"
#include "service/speech/WebsocketRecognizer.h"

namespace {

constexpr int kLocalEngine = 0;

}  // namespace

EngineCommands::EngineCommands(SessionState& session, Recognizer& recognizer, ClockCheck clock)
    : _session(session), _recognizer(recognizer), _clock(clock) {}

EngineCommands::~EngineCommands() { StopThreads(); }

bool EngineCommands::OnCheckResult(const UDPEventArgs& args) {
    _engineCheckPending = false;
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("result") && data.getValue<int>("result") == 0) _session.startedBySmartPen = false;
    return true;
}

bool EngineCommands::OnLocalEngineCon(const UDPEventArgs& args) {
    if (_engineCheckPending || _session.IsRecording()) return false;
    _engineCheckPending = true;
    const Poco::JSON::Object data = args.GetDataObject();
    const int result = data.has("zmxs") ? _recognizer.CheckEngine(kLocalEngine) : 0;
    Log::Info("Local engine valid", result);
    Poco::JSON::Object answer;
    answer.set("result", result);
    NotifyPeer(WebClientPort, "LocalEngineConRes", 5004, answer);
    return true;
}

bool EngineCommands::OnEngineType(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("type")) _session.engineType = data.getValue<int>("type");
    return true;
}

bool EngineCommands::OnSetTime(const UDPEventArgs& args) {
    if (!_timeAdjustNeeded.exchange(false)) return false;
    const int command = args.GetCommand();
    _clockThread.Start([this, command] { RunTimeAdjust(command); });
    return false;  // the check's thread writes the end line
}

void EngineCommands::RunTimeAdjust(int command) {
    const ClockCheck::Outcome outcome = _clock.Run(GetApiBaseUrl());
    if (outcome == ClockCheck::Outcome::kSetFailed) _session.clockOk = false;
    const bool done = outcome == ClockCheck::Outcome::kInTime || outcome == ClockCheck::Outcome::kSet;
    _timeAdjustNeeded = !done;
    LogCommandEnd(command);
}

bool EngineCommands::OnNetStatusOffLine(const UDPEventArgs& args) {
    (void)args;
    if (!_session.IsRecording() || _session.translateType == 1 || _session.engineType == 0) return false;
    OnNeterr();
    return true;
}
