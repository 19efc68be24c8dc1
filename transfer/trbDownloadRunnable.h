#pragma once

#include <Poco/URI.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transfer/trbHTTPFile.h"
#include "transfer/trbTransferRunnable.h"

namespace trabex {

class trbDownloader;

// The worker of a download: writes the body into the temporary file, resumes
// with ranges after interruptions when the server allows them, retries,
// gives up stalled connections, fails a transfer that breaks its limits
// (trbTransferLimits), reports progress about once a second and moves the
// temporary file into place when every byte has arrived.
class trbDownloadRunnable : public trbTransferRunnable {
public:
    // Each block is written before the next is read, so the temporary file
    // always holds exactly the bytes counted.
    static constexpr int64_t kBlockSize = 65536;
    static constexpr int kMaxFailures = 2;  // a third failure in a row ends the run
    static constexpr int kMaxStalledReports = 120;

    explicit trbDownloadRunnable(trbDownloader& task);

    // Clears the run flag and breaks the connection in progress.
    void stop() override;

private:
    enum class Outcome { kCompleted, kFailed, kGivenUp };

    void transfer(const Poco::URI& uri) override;
    int64_t stoppedElapsed() const override { return elapsed_; }
    void prepareFiles();
    // One pass of the loop of attempts: where to start, the GET, and whether to go on.
    Next attemptFrom(const Poco::URI& uri);
    // One GET from `start`; throws on failure.
    Outcome attempt(const Poco::URI& uri, int64_t start, bool restart);
    // Throws when the answer does not fit the file being fetched.
    void checkAnswer(int64_t start) const;
    void finish();
    // Reports the failure, removing the temporary file unless the download
    // can be resumed from it.
    void fail(const std::optional<std::string>& error) override;

    trbDownloader& task_;
    trbHTTPFile remote_;
    std::vector<char> block_ = std::vector<char>(kBlockSize);
    int failures_ = 0;
    int64_t furthest_ = 0;           // the furthest byte of the file this run has reached
    bool keepFailureCount_ = false;  // set once a restart from byte 0 happened
    int stalledReports_ = 0;
    int64_t lastReport_ = 0;  // microseconds
    int64_t elapsed_ = 1;     // microseconds since the report before the last block
};

}  // namespace trabex
