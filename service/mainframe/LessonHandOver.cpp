#include "service/mainframe/LessonHandOver.h"

#include <filesystem>
#include <thread>

#include "platform/PipeClient.h"
#include "service/core/paths/DataPaths.h"
#include "service/log/ServiceLog.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordingPeer.h"

namespace {

constexpr int kPeerAnswerMs = 500;
constexpr int kRetryPauseMs = 200;

}  // namespace

bool NotifyUploadPath(RecordingPeer& peer, int retryMs) {
    const std::string folder = GetCourseDir();
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(folder) / "RBvideo.mp4", error)) {
        peer.WaitForAnswer(kPeerAnswerMs);
    }
    const std::int64_t deadline = MonotonicMs() + retryMs;
    bool taken = platform::PipeClient::send(kUploadPipeName, folder);
    while (!taken && MonotonicMs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
        taken = platform::PipeClient::send(kUploadPipeName, folder);
    }
    if (taken) {
        ServiceLog::Info("notify upload path ", folder);
    } else {
        ServiceLog::Error("the upload tool did not take the lesson ", folder);
    }
    return taken;
}
