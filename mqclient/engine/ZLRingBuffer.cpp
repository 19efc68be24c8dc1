#include "mqclient/engine/ZLRingBuffer.h"

#include <algorithm>
#include <cstring>

#include "mqclient/util/ZelkLog.h"

namespace ZELK {

ZLRingBuffer::ZLRingBuffer(int capacity) : _buffer(capacity), _capacity(capacity) {}

bool ZLRingBuffer::write(const char* bytes, int count) {
    std::lock_guard<std::mutex> guard(_lock);
    if (count < 0 || heldLocked() + count >= _capacity) {
        return false;
    }
    const int first = std::min(count, _capacity - _writePosition);
    std::memcpy(_buffer.data() + _writePosition, bytes, first);
    std::memcpy(_buffer.data(), bytes + first, count - first);
    _writePosition = (_writePosition + count) % _capacity;
    return true;
}

void ZLRingBuffer::copyOut(char* destination, int count) const {
    const int first = std::min(count, _capacity - _readPosition);
    std::memcpy(destination, _buffer.data() + _readPosition, first);
    std::memcpy(destination + first, _buffer.data(), count - first);
}

int ZLRingBuffer::read(char* destination, int count) {
    std::lock_guard<std::mutex> guard(_lock);
    if (count < 0 || heldLocked() < count) {
        return kReadShort;
    }
    copyOut(destination, count);
    _readPosition = (_readPosition + count) % _capacity;
    return kReadDone;
}

bool ZLRingBuffer::peek(char* destination, int count) const {
    std::lock_guard<std::mutex> guard(_lock);
    if (count < 0 || heldLocked() < count) {
        return false;
    }
    copyOut(destination, count);
    return true;
}

void ZLRingBuffer::drop(int count) {
    std::lock_guard<std::mutex> guard(_lock);
    count = std::clamp(count, 0, heldLocked());
    _readPosition = (_readPosition + count) % _capacity;
}

int ZLRingBuffer::size() const {
    std::lock_guard<std::mutex> guard(_lock);
    return heldLocked();
}

bool ZLRingBuffer::skipTo(const char* text, int length) {
    length = std::clamp(length, 1, kMaxSkipText);
    std::lock_guard<std::mutex> guard(_lock);
    auto at = [&](int offset) { return _buffer[(_readPosition + offset) % _capacity]; };
    const int held = heldLocked();
    int offset = 0;
    for (; offset + length <= held; ++offset) {
        if (at(offset) != text[0]) {
            continue;
        }
        int matched = 1;
        while (matched < length && at(offset + matched) == text[matched]) {
            ++matched;
        }
        if (matched == length) {
            _readPosition = (_readPosition + offset) % _capacity;
            return true;
        }
    }
    // Not found: keep the last length - 1 bytes, which may start the text.
    _readPosition = (_readPosition + offset) % _capacity;
    zelkDebuggerWrite("zelk<<<<长度不够!!!!!!!!!!!!!!!!!!");
    return false;
}

}  // namespace ZELK
