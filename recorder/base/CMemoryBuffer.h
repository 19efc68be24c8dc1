#pragma once

#include <cstdint>
#include <vector>

namespace scrivo {

// A growable byte queue (PCM between capture and encoding). Not thread-safe:
// callers that share one lock it themselves.
class CMemoryBuffer {
public:
    virtual ~CMemoryBuffer() = default;

    // Appends n bytes; a failed allocation reaches the caller.
    void Write(const void* bytes, int n);
    // Takes min(n, length) bytes from the front; returns that count (0 when none).
    int Read(void* out, int n);
    void Clear();
    int length() const { return static_cast<int>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace scrivo
