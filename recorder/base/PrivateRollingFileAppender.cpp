#include "recorder/base/PrivateRollingFileAppender.h"

#include "platform/PrivateFiles.h"

namespace scrivo {

PrivateRollingFileAppender::PrivateRollingFileAppender(const std::string& path, long maxBytes, int backups)
    : RollingFileAppender(created(path), maxBytes, backups, true /*immediate flush*/, false /*create dirs*/) {}

void PrivateRollingFileAppender::open(std::ios_base::openmode mode) {
    platform::CreatePrivateFile(filename);
    RollingFileAppender::open(mode);
}

const std::string& PrivateRollingFileAppender::created(const std::string& path) {
    platform::CreatePrivateFile(path);
    return path;
}

}  // namespace scrivo
