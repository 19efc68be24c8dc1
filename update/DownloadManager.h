#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Tells when a download stopped making progress: no byte beyond the most it
// had reached for the whole limit.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit StallWatch(Clock::duration limit) : _limit(limit) {}

    void Restart(Clock::time_point now);
    // A report of `bytes` received so far; true once it has stalled.
    bool Stalled(int64_t bytes, Clock::time_point now);

private:
    Clock::duration _limit;
    int64_t _most = -1;
    Clock::time_point _since{};
};

// The packages of the answer downloaded one after the other through Trabex,
// each with its signature beside it; then the install record (download
// mode) or the installation.
void StartDownloads(const std::vector<std::string>& packages);
void StartNextDownload();
// The package's local path in the download folder (created when missing):
// the address's last path segment, without its query; empty when that is
// no plain file name.
std::string LocalPathForPackage(const std::string& address, const std::string& downloadFolder);
// Trabex's status callback; stat 10 is the end of the last package.
void OnTransferStatus(uint32_t taskId, int32_t stat, const char* json);
// "1.5KB" and the like.
std::string FormatSize(double bytes);
