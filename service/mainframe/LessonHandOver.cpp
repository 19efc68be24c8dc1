#include "service/mainframe/LessonHandOver.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <thread>

#include "common/app/ConfigFile.h"
#include "common/app/LessonFolder.h"
#include "common/log/LogFront.h"
#include "platform/PipeClient.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordingPeer.h"

namespace {

constexpr int kPeerAnswerMs = 500;
constexpr int kRetryPauseMs = 200;

}  // namespace

bool NotifyUploadPath(RecordingPeer& peer, int retryMs) {
    const std::string folder = GetCourseDir();
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(folder) / lumo::app::kLessonSecondVideo, error)) {
        peer.WaitForAnswer(kPeerAnswerMs);
    }
    const std::int64_t deadline = MonotonicMs() + retryMs;
    bool taken = platform::PipeClient::send(lumo::app::kUploadPipeName, folder);
    while (!taken && MonotonicMs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
        taken = platform::PipeClient::send(lumo::app::kUploadPipeName, folder);
    }
    if (taken) {
        Log::Info("notify upload path ", folder);
    } else {
        Log::Error("the upload tool did not take the lesson ", folder);
    }
    return taken;
}

int IsDiskFreeAbove(const std::string& path, int minFreeGB, int* freeMB) {
    struct statvfs space {};
    if (path.empty() || ::statvfs(path.c_str(), &space) != 0) {
        Log::Error("the free space of ", path, " cannot be read: ", std::strerror(errno));
        return -1;
    }
    const double gigabytes =
        static_cast<double>(space.f_frsize) / 1048576.0 / 1024.0 * static_cast<double>(space.f_bavail);
    *freeMB = static_cast<int>(std::min(gigabytes * 1024, 2147483647.0));
    return static_cast<long long>(gigabytes) < minFreeGB ? 0 : 1;
}

void CheckDiskSpace(const std::function<void(int freeMB)>& warn) {
    const std::list<std::string> folders = GetLocalDataList();
    if (folders.empty() || folders.back().empty()) return;
    const int minFreeGB = lumo::app::GetServiceConfigInt("FreeSpace");
    int freeMB = 0;
    if (IsDiskFreeAbove(folders.back(), minFreeGB, &freeMB) == 0) {
        Log::Info("the diskspace is not enough");
        warn(freeMB);
    }
}
