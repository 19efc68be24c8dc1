#include "upload/engine/TransferControl.h"

#include <algorithm>
#include <array>

#include "platform/Waitable.h"

bool TransferControl::GatesOpen(int waitMs) {
    const std::array<platform::Waitable*, 2> gates{&_stopGate, &_pauseGate};
    return platform::WaitForAll(gates, waitMs);
}

void TransferControl::OpenGates() {
    _stopGate.set();
    _pauseGate.set();
}

void TransferControl::QuickPause(std::string path, int pausetype) {
    std::lock_guard<std::mutex> lock(_quickPauseMutex);
    const auto found = std::find(_quickPaused.begin(), _quickPaused.end(), path);
    if (found != _quickPaused.end() && pausetype != 0) {
        _quickPaused.erase(found);
    } else if (pausetype == 0) {
        _quickPaused.push_back(std::move(path));
    }
}

bool TransferControl::IsQuickPaused(const std::string& path) const {
    std::lock_guard<std::mutex> lock(_quickPauseMutex);
    return std::find(_quickPaused.begin(), _quickPaused.end(), path) != _quickPaused.end();
}
