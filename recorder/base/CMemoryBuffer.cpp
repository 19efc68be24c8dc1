#include "recorder/base/CMemoryBuffer.h"

#include <algorithm>
#include <cstring>

namespace scrivo {

void CMemoryBuffer::Write(const void* bytes, int n) {
    if (n <= 0) {
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + n);
}

int CMemoryBuffer::Read(void* out, int n) {
    const int count = std::min(n, length());
    if (count < 1) {
        return 0;
    }
    std::memcpy(out, bytes_.data(), count);
    bytes_.erase(bytes_.begin(), bytes_.begin() + count);
    return count;
}

void CMemoryBuffer::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
}

}  // namespace scrivo
