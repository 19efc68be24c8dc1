#include "audio/sonvik/CAudioRingBuffer.h"

#include <algorithm>
#include <cstring>

namespace lumo::sonvik {

CAudioRingBuffer::CAudioRingBuffer(int capacity) : data_(size_t(capacity)), capacity_(capacity) {}

int CAudioRingBuffer::availableLocked() const { return (writeIndex_ + capacity_ - readIndex_) % capacity_; }

int CAudioRingBuffer::Available() const {
    std::lock_guard guard(lock_);
    return availableLocked();
}

bool CAudioRingBuffer::Write(const uint8_t* data, int length) {
    std::lock_guard guard(lock_);
    if (length < 0 || availableLocked() + length >= capacity_) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const int first = std::min(length, capacity_ - writeIndex_);
    std::memcpy(&data_[size_t(writeIndex_)], data, size_t(first));
    std::memcpy(data_.data(), data + first, size_t(length - first));
    writeIndex_ = (writeIndex_ + length) % capacity_;
    return true;
}

int CAudioRingBuffer::Read(uint8_t* out, int length) {
    std::lock_guard guard(lock_);
    if (length < 0 || availableLocked() < length) {
        return kReadShort;
    }
    if (length == 0) {
        return kReadDone;
    }
    const int first = std::min(length, capacity_ - readIndex_);
    std::memcpy(out, &data_[size_t(readIndex_)], size_t(first));
    std::memcpy(out + first, data_.data(), size_t(length - first));
    readIndex_ = (readIndex_ + length) % capacity_;
    return kReadDone;
}

}  // namespace lumo::sonvik
