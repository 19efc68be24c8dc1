#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/WorkerThreads.h"

// The upload speed test of the environment check: writes "test.zip"
// (2,048,000 bytes) into the program's folder, uploads it to the speed-test
// address as a zip form and measures how long that took. Runs on a thread
// of its own; the check reads the result once IsDone() holds.
class SpeedProbe {
public:
    // Results besides a speed in KB/s.
    static constexpr int kNoNetwork = 0;  // the address could not be reached
    static constexpr int kTimedOut = -1;  // set by the check when the test did not answer in time
    static constexpr int kFailed = -2;    // no file to send, or the server refused it

    static constexpr int kBlocks = 40;
    static constexpr int kBlockSize = 51200;

    SpeedProbe(std::filesystem::path programFolder, std::string url, const std::atomic<bool>& stop);
    // Joins the thread.
    ~SpeedProbe();
    SpeedProbe(const SpeedProbe&) = delete;
    SpeedProbe& operator=(const SpeedProbe&) = delete;

    void Start();
    void Join();
    bool IsDone() const { return _done.load(); }
    int SpeedKBps() const { return _speedKBps.load(); }

    // The body of the thread; returns 0.
    int RunSpeedTest();
    // Size in bytes; 0 when the file cannot be opened.
    static std::int64_t GetFileSize(const std::filesystem::path& path);

private:
    // Writes the test file; false when it cannot be created.
    bool WriteTestFile() const;

    const std::filesystem::path _file;
    const std::string _url;
    const std::atomic<bool>& _stop;
    std::atomic<int> _speedKBps{kNoNetwork};
    std::atomic<bool> _done{false};
    platform::WorkerThreads _thread;
};
