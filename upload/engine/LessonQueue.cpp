#include "upload/engine/LessonQueue.h"

#include <algorithm>

void LessonQueue::Push(std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _waiting.push_back(std::move(path));
}

std::optional<std::string> LessonQueue::Take() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_waiting.empty()) return std::nullopt;
    std::string path = std::move(_waiting.front());
    _waiting.pop_front();
    return path;
}

bool LessonQueue::FirstArrival(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (std::find(_received.begin(), _received.end(), path) != _received.end()) return false;
    _received.push_back(path);
    return true;
}
