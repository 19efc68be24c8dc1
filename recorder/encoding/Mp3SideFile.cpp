#include "recorder/encoding/Mp3SideFile.h"

#include <lame/lame.h>

#include "platform/PrivateFiles.h"
#include "recorder/audio/IAudioRecord.h"
#include "recorder/base/RecorderLog.h"

namespace scrivo {

int Mp3SideFile::open(const std::string& path) {
    close();
    lame_ = lame_init();
    if (lame_ == nullptr) {
        return -1;
    }
    lame_set_in_samplerate(lame_, kAudioSampleRate);
    lame_set_num_channels(lame_, 1);
    lame_set_mode(lame_, MONO);
    lame_set_VBR(lame_, vbr_off);
    if (lame_init_params(lame_) < 0) {
        close();
        return -1;
    }
    file_ = platform::CreatePrivateFile(path) ? std::fopen(path.c_str(), "wb+") : nullptr;
    if (file_ == nullptr) {
        SCRIVO_ERROR("cannot open the MP3 file " << path);
        lame_close(lame_);
        lame_ = nullptr;
        return -1;
    }
    return 0;
}

void Mp3SideFile::write(const short* pcm, int bytes) {
    if (file_ == nullptr || bytes < 2) {
        return;
    }
    const int samples = bytes / 2;
    // LAME's worst case for one call.
    encoded_.resize(size_t(samples) * 5 / 4 + 7200);
    const int n = lame_encode_buffer(lame_, pcm, pcm, samples, encoded_.data(), static_cast<int>(encoded_.size()));
    if (n > 0) {
        std::fwrite(encoded_.data(), 1, n, file_);
    }
}

void Mp3SideFile::close() {
    if (file_ != nullptr) {
        unsigned char tail[7200];
        const int n = lame_encode_flush(lame_, tail, sizeof tail);
        if (n > 0) {
            std::fwrite(tail, 1, n, file_);
        }
        lame_mp3_tags_fid(lame_, file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    if (lame_ != nullptr) {
        lame_close(lame_);
        lame_ = nullptr;
    }
}

}  // namespace scrivo
