#include "service/speech/StandInRecognizer.h"

#include "service/log/ServiceLog.h"

int StandInRecognizer::Init(int) { return 0; }

int StandInRecognizer::Start(int language, std::string hotWordId, bool micConnected, bool offlineMode, bool) {
    if (_started.exchange(true)) return 3;
    _paused = false;
    _language = language;
    ServiceLog::Info("recognizer started: language ", language, " hotId ", hotWordId.substr(0, hotWordId.find(',')),
                     " mic ", micConnected, " offline ", offlineMode, " source ", _audioSourceType.load());
    return 0;
}

int StandInRecognizer::Stop(bool) {
    if (!_started.exchange(false)) return 3;
    _paused = false;
    _audioEnabled = false;
    ServiceLog::Info("recognizer stopped");
    return 0;
}

bool StandInRecognizer::HandleError(int) { return false; }

void StandInRecognizer::StartOfflineAudio(std::string, int, std::int64_t) {}

void StandInRecognizer::EndOfflineAudio(int, std::int64_t, int) {}

int StandInRecognizer::CheckEngine(int) { return 0; }

int StandInRecognizer::CheckOfflineRatio(double) { return 0; }
