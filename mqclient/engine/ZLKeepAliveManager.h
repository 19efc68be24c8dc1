#pragma once

#include <atomic>

namespace ZELK {

// Counts the heartbeat answers the client has missed. The client sends no
// keep-alive of its own: a heartbeat answer (kind 1010) only sets the count
// back to 0, and nothing reads it; a dead connection shows in its reads.
class ZLKeepAliveManager {
public:
    static ZLKeepAliveManager& instance();
    ZLKeepAliveManager(const ZLKeepAliveManager&) = delete;
    ZLKeepAliveManager& operator=(const ZLKeepAliveManager&) = delete;

    void resetMissed() { _missedAnswers.store(0); }

private:
    ZLKeepAliveManager() = default;

    std::atomic<int> _missedAnswers{0};
};

}  // namespace ZELK
