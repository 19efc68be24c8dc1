#include "upload/engine/ChunkList.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/log/Log.h"
#include "platform/DebugOutput.h"
#include "upload/engine/LessonPaths.h"

bool BuildChunkList(const std::string& file, int chunkSize, std::vector<ChunkRecord>* out, int* sizeKB) {
    std::int64_t size = 0;
    errno = 0;
    if (!QueryFileSize(file, &size)) {
        Log::Info("带分块文件打开失败：", std::strerror(errno != 0 ? errno : ENOENT));
        return false;
    }
    *sizeKB = static_cast<int>(size / 1024);
    const std::string sizeText = "文件大小" + std::to_string(*sizeKB);
    platform::DebugOutput::write(sizeText);
    Log::Info(sizeText);

    const auto count = static_cast<std::int64_t>(std::ceil(static_cast<double>(size) / chunkSize));
    if (count == 1) {
        out->push_back(ChunkRecord{file, 0, size - 1, 0});
        return true;
    }
    std::int64_t first = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t length = i + 1 < count ? chunkSize : size - (count - 1) * chunkSize;
        out->push_back(ChunkRecord{file + "_part" + std::to_string(i) + ".mp4", first, first + length - 1, 0});
        first += length;
    }
    return true;
}
