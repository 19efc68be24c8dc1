#include "service/speech/Recognizer.h"

#include <Poco/StringTokenizer.h>

#include <cstdlib>

#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"

Recognizer* ServiceRecognizer = nullptr;

void Recognizer::SetEngineRange(std::vector<int> range) {
    std::lock_guard lock(_rangeMutex);
    _engineRange = std::move(range);
}

std::vector<int> Recognizer::GetEngineRange() const {
    std::lock_guard lock(_rangeMutex);
    return _engineRange;
}

int Recognizer::CheckOfflineRatio(double recordedMs) const {
    const int count = _offlineCount;
    // A lesson of no length has no offline share to judge.
    const double ratio = recordedMs > 0 ? _offlineMs / recordedMs : 0;
    Log::Info(" m_offLineCount=", count, "oOffLineRatio", ratio);
    return count > GetMaxOffLineCount() || ratio > GetMaxOffLineRatio() ? 2 : 0;
}

std::vector<int> EngineRangeFromSettings() {
    std::vector<int> range;
    if (lumo::app::GetServiceConfigInt("MuEngineEnable") == 1) {
        std::string text;
        lumo::app::GetServiceConfigString("EngineRange", &text);
        const Poco::StringTokenizer pieces(text, ",");
        for (const std::string& piece : pieces) range.push_back(std::atoi(piece.c_str()));
    }
    return range;
}
