#include "audio/sonvik/CWaveFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/log/LogPrint.h"

namespace lumo::sonvik {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

CWaveFileWriter::CWaveFileWriter(std::string path, std::vector<uint8_t> format, uint64_t dataLength)
    : path_(std::move(path)), format_(std::move(format)), dataLength_(dataLength) {}

bool CWaveFileWriter::WriteHeader() {
    const uint64_t riffSize = format_.size() + dataLength_ + 20;
    if (riffSize > std::numeric_limits<uint32_t>::max()) {
        log_print(2, "保存音频文件失败，音频数据超过4GB：" + path_ + "，数据长度：" + std::to_string(dataLength_), "");
        return false;
    }
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    put32(header, uint32_t(riffSize));
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, uint32_t(format_.size()));
    header.insert(header.end(), format_.begin(), format_.end());
    putTag(header, "data");
    put32(header, uint32_t(dataLength_));

    file_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file_) {
        log_print(2, "创建音频文件失败：" + path_ + "，失败原因：" + std::strerror(errno), "");
        return false;
    }
    return WriteData(header.data(), header.size());
}

bool CWaveFileWriter::WriteData(const uint8_t* data, size_t length) {
    while (length > 0 && !failed_) {
        const ssize_t n = ::write(file_.get(), data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            log_print(2, "写入音频文件失败：" + path_ + "，失败原因：" + std::strerror(errno), "");
            failed_ = true;
            break;
        }
        data += n;
        length -= size_t(n);
    }
    return !failed_;
}

bool CWaveFileWriter::Close() {
    const bool closed = file_.close();
    return closed && !failed_;
}

}  // namespace lumo::sonvik
