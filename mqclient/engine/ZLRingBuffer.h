#pragma once

#include <mutex>
#include <vector>

namespace ZELK {

// A circular byte buffer for one writer and one reader thread. It holds at
// most capacity - 1 bytes, so that full is never read as empty. Every
// operation takes the lock.
class ZLRingBuffer {
public:
    static constexpr int kReadDone = 257;
    static constexpr int kReadShort = 258;
    static constexpr int kMaxSkipText = 32;

    explicit ZLRingBuffer(int capacity);
    ZLRingBuffer(const ZLRingBuffer&) = delete;
    ZLRingBuffer& operator=(const ZLRingBuffer&) = delete;

    // False, storing nothing, when count bytes do not fit.
    bool write(const char* bytes, int count);
    // kReadDone after copying and removing count bytes; kReadShort when
    // fewer are held.
    int read(char* destination, int count);
    // Copies count bytes without removing them; false when fewer are held.
    bool peek(char* destination, int count) const;
    // Drops count bytes from the head (at most what is held).
    void drop(int count);
    int size() const;
    bool hasBytes(int count) const { return size() >= count; }
    int capacity() const { return _capacity; }
    // Drops bytes from the head until the head equals text (true) or fewer
    // than length bytes are left (false), keeping those.
    bool skipTo(const char* text, int length);

private:
    int heldLocked() const { return (_writePosition + _capacity - _readPosition) % _capacity; }
    void copyOut(char* destination, int count) const;

    std::vector<char> _buffer;
    int _capacity;
    int _readPosition = 0;
    int _writePosition = 0;
    mutable std::mutex _lock;
};

}  // namespace ZELK
