#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace lumo::sonvik {

// A byte ring between the capture thread (Write) and the player's worker (Read). It
// holds at most capacity - 1 bytes, so that a full ring never reads as an empty one.
class CAudioRingBuffer {
public:
    static constexpr int kReadDone = 257;
    static constexpr int kReadShort = 258;

    explicit CAudioRingBuffer(int capacity);

    // False, with nothing written, when the bytes do not fit.
    bool Write(const uint8_t* data, int length);
    // kReadDone with `length` bytes copied out, or kReadShort (nothing taken) when fewer
    // are waiting.
    int Read(uint8_t* out, int length);
    int Available() const;

private:
    int availableLocked() const;

    std::vector<uint8_t> data_;
    const int capacity_;
    mutable std::mutex lock_;  // guards the two indexes and the bytes between them
    int readIndex_ = 0;
    int writeIndex_ = 0;
};

}  // namespace lumo::sonvik
