#include "service/mainframe/CaptionControl.h"

#include "common/log/LogFront.h"
#include "service/devices/DeviceManager.h"
#include "service/mainframe/SessionState.h"
#include "service/speech/Recognizer.h"

CaptionControl::CaptionControl(Recognizer& recognizer, SessionState& session)
    : _recognizer(recognizer), _session(session) {}

int CaptionControl::StartMsc(int language, std::string hotWordId, bool option) {
    if (_recognizer.IsStarted()) return 3;
    const bool micConnected = DeviceManager::GetInstance().IsMicConnected();
    const int translateType = _session.translateType;
    Log::Info("micConState:", micConnected, "  translateType", translateType);
    RecognizerStartParams params;
    params.language = language;
    params.hotWordId = std::move(hotWordId);
    params.micConnected = micConnected;
    params.offlineOnly = translateType == 1;
    params.audioOn = option;
    return _recognizer.Start(std::move(params));
}

int CaptionControl::StopMsc(bool option) {
    if (!_recognizer.IsStarted()) return 3;
    return _recognizer.Stop(option);
}
