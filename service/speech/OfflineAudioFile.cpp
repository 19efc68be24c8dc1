#include "service/speech/OfflineAudioFile.h"

#include <lame/lame.h>

#include "common/log/LogFront.h"

namespace {

// LAME's worst case for n samples: 1.25 n + 7200 bytes.
std::size_t WorstCase(std::size_t samples) { return samples + samples / 4 + 7200; }

}  // namespace

OfflineAudioFile::~OfflineAudioFile() { Close(); }

int OfflineAudioFile::Open(const std::string& path) {
    std::lock_guard lock(_mutex);
    Release();
    _lame = lame_init();
    if (_lame == nullptr) {
        Log::Error("Recognizer::lame_init failed");
        return -1;
    }
    lame_set_in_samplerate(_lame, 16000);
    lame_set_num_channels(_lame, 1);
    lame_set_mode(_lame, MONO);
    lame_set_VBR(_lame, vbr_mtrh);  // VBR mode 4, LAME's default
    const int ready = lame_init_params(_lame);
    if (ready < 0) {
        Log::Error("Recognizer::lame_init_params failed", ready);
        Release();
        return -1;
    }
    _file = std::fopen(path.c_str(), "wb+");
    if (_file == nullptr) {
        Log::Error("Recognizer::error open audio file failed");
        Release();
        return -1;
    }
    Log::Info(path, "create Sucess");
    return 0;
}

bool OfflineAudioFile::IsOpen() const {
    std::lock_guard lock(_mutex);
    return _file != nullptr;
}

int OfflineAudioFile::Write(const void* bytes, std::uint32_t length) {
    std::lock_guard lock(_mutex);
    if (_file == nullptr) return -1;
    const int samples = static_cast<int>(length / 2);
    _buffer.resize(WorstCase(static_cast<std::size_t>(samples)));
    const int encoded = lame_encode_buffer(_lame, static_cast<const short*>(bytes), nullptr, samples, _buffer.data(),
                                           static_cast<int>(_buffer.size()));
    if (encoded > 0) std::fwrite(_buffer.data(), 1, static_cast<std::size_t>(encoded), _file);
    return 0;
}

bool OfflineAudioFile::Close() {
    std::lock_guard lock(_mutex);
    if (_file == nullptr) return false;
    // The samples of the last, unfinished frame go out too.
    _buffer.resize(WorstCase(0));
    const int flushed = lame_encode_flush(_lame, _buffer.data(), static_cast<int>(_buffer.size()));
    if (flushed > 0) std::fwrite(_buffer.data(), 1, static_cast<std::size_t>(flushed), _file);
    lame_mp3_tags_fid(_lame, _file);
    Release();
    return true;
}

void OfflineAudioFile::Release() {
    if (_file != nullptr) std::fclose(_file);
    _file = nullptr;
    if (_lame != nullptr) lame_close(_lame);
    _lame = nullptr;
}
