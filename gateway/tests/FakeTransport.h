#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gateway/transport/IPCMsgManager.h"

namespace Portaxe::test {

// The gateway library's transport for tests: it keeps what is sent, and
// reads messages as the library's own transport does.
class FakeTransport : public ZelkSdkClient::IPCMsgManager {
public:
    struct Sent {
        std::string text;
        std::string kind;
    };

    void init(ZELK::zelk_client*) override { ++inits; }
    void sendMsg(const std::string& text, const std::string& kind) override {
        std::lock_guard lock(_mutex);
        _sent.push_back({text, kind});
        _changed.notify_all();
    }
    void onApiGatewayConnect() override { ++gatewayConfirmations; }

    std::vector<Sent> sent() const {
        std::lock_guard lock(_mutex);
        return _sent;
    }
    // Waits until `count` envelopes have gone out (bounded).
    bool waitSent(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _sent.size() >= count; });
    }

    int inits = 0;
    int gatewayConfirmations = 0;

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Sent> _sent;
};

}  // namespace Portaxe::test
