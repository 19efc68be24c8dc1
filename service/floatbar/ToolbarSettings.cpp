#include "service/floatbar/ToolbarSettings.h"

std::string ToolbarSettings::UserId() const {
    std::lock_guard lock(_userMutex);
    return _userId;
}

void ToolbarSettings::SetUserId(const std::string& userId) {
    std::lock_guard lock(_userMutex);
    _userId = userId;
}

void ToolbarSettings::SetClientTiming(int seconds) {
    std::lock_guard lock(_timingMutex);
    _clientTiming = seconds;
}

std::optional<int> ToolbarSettings::TakeClientTiming() {
    std::lock_guard lock(_timingMutex);
    return std::exchange(_clientTiming, std::nullopt);
}
