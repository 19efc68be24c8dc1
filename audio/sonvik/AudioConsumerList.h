#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace lumo::sonvik {

// One receiver of the captured packets: (bytes, length in bytes).
using AudioConsumer = std::function<void(const uint8_t*, int)>;

// The receivers of the captured packets, called in order of attachment on the capture
// thread. Attach and Detach come from the caller's thread; Detach returns only once no
// call of the detached consumer is under way, so its target may go right after.
class AudioConsumerList {
public:
    using Id = int;

    Id Attach(AudioConsumer consumer);
    void Detach(Id id);
    void Deliver(const uint8_t* data, int length);

private:
    std::mutex lock_;  // guards consumers_ and nextId_, and is held through a delivery
    std::vector<std::pair<Id, AudioConsumer>> consumers_;
    Id nextId_ = 1;
};

}  // namespace lumo::sonvik
