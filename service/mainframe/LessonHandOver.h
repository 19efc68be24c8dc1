#pragma once

#include <functional>
#include <string>

class RecordingPeer;

// Hands the current course folder to the upload tool: its path, as the
// bytes of the folder's text and nothing else, in one message of the
// upload pipe. When the recording peer wrote its video into the folder,
// its answer is waited for first (at most 500 ms). The write is tried
// again while the upload tool is still starting, for up to `retryMs`; a
// lesson that cannot be handed over is logged as an error. True when the
// upload tool took it.
bool NotifyUploadPath(RecordingPeer& peer, int retryMs = 10000);

// 1 when the file system of `path` has at least `minFreeGB` whole
// gigabytes free, 0 when it has fewer, with the free megabytes in
// `freeMB`; -1, with an error line, when its free space cannot be read
// (no figure is taken for one that is not known).
int IsDiskFreeAbove(const std::string& path, int minFreeGB, int* freeMB);
// Warns (`warn` gets the free megabytes: message 1626 to the disk-space
// window) when the drive of the newest data folder has fewer whole
// gigabytes free than "FreeSpace" of VELMARO_CONFIG.
void CheckDiskSpace(const std::function<void(int freeMB)>& warn);
