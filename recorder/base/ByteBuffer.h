#pragma once

#include <memory>

namespace scrivo {

// An owned byte string used for paths and read buffers: a block of size + 1 bytes
// that always ends with a zero byte; an empty buffer has no block.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // length < 0 takes the text up to its zero byte; a null text gives zeroed bytes.
    ByteBuffer(const char* text, int length);
    ByteBuffer(const ByteBuffer& other) { assign(other); }
    ByteBuffer& operator=(const ByteBuffer& other);

    // Copies another buffer; an empty one changes nothing.
    void assign(const ByteBuffer& other);
    // Grows or shrinks to n bytes keeping the front; n <= 0 changes nothing.
    void resize(int n);
    void free();

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    int size() const { return size_; }
    const char* c_str() const { return data_ ? data_.get() : ""; }

private:
    std::unique_ptr<char[]> data_;
    int size_ = 0;
};

}  // namespace scrivo
