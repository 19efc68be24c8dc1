#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct lame_global_struct;

// One offline MP3 file: 16-bit mono PCM at 16000 Hz encoded by LAME (VBR
// mode 4), flushed and closed with LAME's VBR tag. Blocks come from the
// capture thread while the command thread opens and closes: one lock keeps
// a block being encoded from meeting the close.
class OfflineAudioFile {
public:
    OfflineAudioFile() = default;
    ~OfflineAudioFile();
    OfflineAudioFile(const OfflineAudioFile&) = delete;
    OfflineAudioFile& operator=(const OfflineAudioFile&) = delete;

    // 0, or -1 with its log line (encoder or file).
    int Open(const std::string& path);
    bool IsOpen() const;
    // Encodes one block of samples into the file: 0, or -1 without a file.
    int Write(const void* bytes, std::uint32_t length);
    // Flushes the encoder, writes the VBR tag and closes; false without a file.
    bool Close();

private:
    void Release();

    mutable std::mutex _mutex;  // guards everything below
    lame_global_struct* _lame = nullptr;
    std::FILE* _file = nullptr;
    std::vector<unsigned char> _buffer;
};
