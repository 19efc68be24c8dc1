#include "audio/sonvik/AudioConsumerList.h"

#include <algorithm>

namespace lumo::sonvik {

AudioConsumerList::Id AudioConsumerList::Attach(AudioConsumer consumer) {
    std::lock_guard guard(lock_);
    const Id id = nextId_++;
    consumers_.emplace_back(id, std::move(consumer));
    return id;
}

void AudioConsumerList::Detach(Id id) {
    std::lock_guard guard(lock_);
    std::erase_if(consumers_, [id](const auto& entry) { return entry.first == id; });
}

void AudioConsumerList::Deliver(const uint8_t* data, int length) {
    std::lock_guard guard(lock_);
    for (const auto& [id, consumer] : consumers_) {
        if (consumer) {
            consumer(data, length);
        }
    }
}

}  // namespace lumo::sonvik
