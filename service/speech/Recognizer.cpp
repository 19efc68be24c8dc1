#include "service/speech/Recognizer.h"

void Recognizer::SetEngineRange(std::vector<int> range) {
    std::lock_guard lock(_rangeMutex);
    _engineRange = std::move(range);
}

std::vector<int> Recognizer::GetEngineRange() const {
    std::lock_guard lock(_rangeMutex);
    return _engineRange;
}
