#include "service/mainframe/DiskGuard.h"

#include <filesystem>
#include <system_error>

#include "common/log/LogFront.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/MainFrameHelpers.h"

void DiskGuard::Check(std::int64_t nowMs) {
    if (!_hooks.isRecording()) return;
    const std::int64_t start = _hooks.startMs();
    const std::int64_t paused = _hooks.pausedMs();
    if (start != _recordingStart) {
        _recordingStart = _since = start;
        _pausedAtSince = 0;
    }
    if (nowMs - _since - (paused - _pausedAtSince) <= kPeriodMs) return;
    // Until the video exists the check is repeated every pass.
    std::error_code error;
    const auto size = std::filesystem::file_size(GetCourseVideoPath(), error);
    if (error) return;
    const std::int64_t need = static_cast<std::int64_t>(size / 1048576) + kSpareMegabytes;
    if (!HasEnoughDiskSpace(need)) {
        Log::Warning("the disk holds no ", need, " MB more: the recording stops");
        _hooks.stopRecording();
        _hooks.remindDiskShortage();
    }
    _since = nowMs;
    _pausedAtSince = paused;
}
