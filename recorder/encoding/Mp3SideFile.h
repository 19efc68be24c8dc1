#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct lame_global_struct;

namespace scrivo {

// The MP3 copy of the recording's sound (16 kHz mono), written beside the MP4.
class Mp3SideFile {
public:
    Mp3SideFile() = default;
    ~Mp3SideFile() { close(); }
    Mp3SideFile(const Mp3SideFile&) = delete;
    Mp3SideFile& operator=(const Mp3SideFile&) = delete;

    // 0 when the encoder is set up and the file is open, else -1.
    int open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void write(const short* pcm, int bytes);
    // Drains the encoder into the file, writes the MP3 tag and closes it.
    void close();

private:
    lame_global_struct* lame_ = nullptr;
    FILE* file_ = nullptr;
    // The encoded bytes of one write, kept between writes.
    std::vector<unsigned char> encoded_;
};

}  // namespace scrivo
