#include "recorder/base/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace scrivo {

ByteBuffer::ByteBuffer(const char* text, int length) {
    if (length < 0) {
        length = text ? static_cast<int>(std::strlen(text)) : 0;
    }
    if (length >= 1) {
        data_ = std::make_unique<char[]>(length + 1);  // zeroed
        size_ = length;
        if (text) {
            std::memcpy(data_.get(), text, length);
        }
    }
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other) {
        assign(other);
    }
    return *this;
}

void ByteBuffer::assign(const ByteBuffer& other) {
    if (!other.data_ || this == &other) {
        return;
    }
    free();
    resize(other.size_);
    std::memcpy(data_.get(), other.data_.get(), other.size_);
    data_[size_] = '\0';
}

void ByteBuffer::resize(int n) {
    if (n <= 0) {
        return;
    }
    auto block = std::make_unique<char[]>(n + 1);
    if (data_) {
        std::memcpy(block.get(), data_.get(), std::min(size_, n));
    }
    data_ = std::move(block);
    size_ = n;
}

void ByteBuffer::free() {
    data_.reset();
    size_ = 0;
}

}  // namespace scrivo
