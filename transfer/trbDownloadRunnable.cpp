#include "transfer/trbDownloadRunnable.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PrivateFiles.h"
#include "platform/UniqueFd.h"
#include "transfer/trabex.h"
#include "transfer/trbDownloader.h"
#include "transfer/trbTransferLimits.h"
#include "transfer/trbUtil.h"

namespace trabex {
namespace {

// Downloads are the user's alone: made with mode 0600.
void createEmpty(const std::string& path) {
    if (!trbUtil::pathExists(path) && !platform::CreatePrivateFile(path)) {
        throw Poco::FileException(path + " create failed.");
    }
}

// Writes all `count` bytes at `offset`.
void writeAt(int fd, const char* bytes, int64_t count, int64_t offset, const std::string& path) {
    while (count > 0) {
        ssize_t written = ::pwrite(fd, bytes, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw Poco::WriteFileException(path);
        }
        bytes += written;
        count -= written;
        offset += written;
    }
}

}  // namespace

trbDownloadRunnable::trbDownloadRunnable(trbDownloader& task) : trbTransferRunnable(task), task_(task) {}

void trbDownloadRunnable::stop() {
    trbRunnable::stop();
    remote_.abort();
}

void trbDownloadRunnable::transfer(const Poco::URI& uri) {
    lastReport_ = trbUtil::nowMicros();
    remote_.setLimits(trbTransferLimits::fromParameters(task_.params()));
    prepareFiles();
    attemptWhileRunning([&] { return attemptFrom(uri); });
}

void trbDownloadRunnable::prepareFiles() {
    createEmpty(task_.localPath());
    createEmpty(task_.tmpPath());
    Poco::File(task_.tmpPath()).setWriteable(true);
    if (static_cast<int64_t>(Poco::File(task_.tmpPath()).getSize()) < task_.curLen()) {
        task_.resetCounters();
    }
}

trbDownloadRunnable::Next trbDownloadRunnable::attemptFrom(const Poco::URI& uri) {
    int64_t start = task_.curLen();
    bool restart = false;
    if (task_.rangeMode() == trbDownloader::kRangeNotServed) {
        start = 0;
        task_.resetCounters();
    } else if (task_.rangeMode() == trbDownloader::kRangeServed && failures_ > 1) {
        // The second retry of a range-capable task starts over from byte 0.
        start = 0;
        restart = true;
    } else if (start > 0 && start == task_.len()) {
        // Every byte is there but the file was not finished: fetch the
        // tail again so that the attempt has something to complete.
        start = start > 1024 ? start - 1024 : 0;
        task_.setCurLen(start, true);
    }
    task_.report(TRB_STAT_RUNNING, 0, std::nullopt);
    lastReport_ = trbUtil::nowMicros();

    std::string error;
    Outcome outcome = Outcome::kFailed;
    try {
        outcome = attempt(uri, start, restart);
    } catch (const Poco::Exception& failure) {
        error = failure.displayText();
    } catch (...) {
        error = "Unknown error.";
    }
    const std::string limit = remote_.limitBroken();
    remote_.close();
    if (outcome == Outcome::kCompleted) {
        return Next::kDone;
    }
    if (!running()) {
        return Next::kDone;  // stopped: the broken connection is no failure of the task
    }
    if (!limit.empty()) {
        // A server that trickled or flooded once would do it again.
        fail(Poco::Exception(limit).displayText());
        return Next::kDone;
    }
    if (outcome == Outcome::kFailed && ++failures_ > kMaxFailures) {
        fail(error);
        return Next::kDone;
    }
    return Next::kRetry;
}

trbDownloadRunnable::Outcome trbDownloadRunnable::attempt(const Poco::URI& uri, int64_t start, bool restart) {
    if (remote_.open(uri, start, 0) != 0) {
        throw Poco::Exception("Failed to open url, unknown error.");
    }
    if (task_.len() == 0) {
        task_.setLen(remote_.contentLength());
    }
    checkAnswer(start);
    if (task_.rangeMode() == trbDownloader::kRangeUnknown) {
        task_.setRangeMode(remote_.acceptsRanges() ? trbDownloader::kRangeServed : trbDownloader::kRangeNotServed);
    }
    if (restart) {
        task_.resetCounters();
        task_.setRangeMode(trbDownloader::kRangeNotServed);
        keepFailureCount_ = true;
    }

    platform::UniqueFd out(::open(task_.tmpPath().c_str(), O_WRONLY | O_CLOEXEC));
    if (!out || ::ftruncate(out.get(), static_cast<off_t>(start)) != 0) {
        throw Poco::WriteFileException(task_.tmpPath());
    }
    int64_t offset = start;
    int64_t remaining = remote_.contentLength();
    while (running()) {
        int64_t count = remaining >= 1 && remaining < kBlockSize ? remaining : kBlockSize;
        int result = remote_.read(block_.data(), count);
        if (remaining != -1) {
            remaining -= count;
        }
        if (result == trbNetFile::kError) {
            throw Poco::Exception(remote_.readError());
        }
        if (count > 0) {
            writeAt(out.get(), block_.data(), count, offset, task_.tmpPath());
            offset += count;
            task_.addCurLen(count);
            // Only bytes beyond any reached before are progress: a server that
            // breaks every answer at the same place fails the task, never
            // keeps it retrying.
            if (offset > furthest_) {
                furthest_ = offset;
                if (!keepFailureCount_) {
                    failures_ = 0;
                }
            }
        }
        int64_t now = trbUtil::nowMicros();
        elapsed_ = now > lastReport_ ? now - lastReport_ : 100000;
        if (result == trbNetFile::kAllRead || remaining == 0) {
            if (!out.close()) {
                throw Poco::WriteFileException(task_.tmpPath());
            }
            finish();
            task_.report(TRB_STAT_COMPLETED, elapsed_, std::nullopt);
            return Outcome::kCompleted;
        }
        if (elapsed_ > 1000000) {
            stalledReports_ = task_.isStalled() ? stalledReports_ + 1 : 0;
            lastReport_ = now;
            task_.report(TRB_STAT_RUNNING, elapsed_, std::nullopt);
            if (stalledReports_ > kMaxStalledReports) {
                stalledReports_ = 0;
                return Outcome::kGivenUp;
            }
        }
    }
    return Outcome::kGivenUp;
}

void trbDownloadRunnable::checkAnswer(int64_t start) const {
    int64_t len = task_.len();
    int64_t contentLength = remote_.contentLength();
    if ((len > 0 && len - start != contentLength) || (len == -1 && contentLength != -1)) {
        throw Poco::Exception("Length of file mismatched.");
    }
    // A part of another file (one that changed meanwhile) is no part of this one.
    if (len > 0 && remote_.rangeTotal() >= 0 && remote_.rangeTotal() != len) {
        throw Poco::Exception("Length of file mismatched.");
    }
}

void trbDownloadRunnable::fail(const std::optional<std::string>& error) {
    // Only a part of a file of known length from a server that serves ranges
    // is worth keeping: a later start goes on from it. Anything else would
    // lie on the disk for nothing, as large as the server made it.
    const bool resumable = task_.rangeMode() == trbDownloader::kRangeServed && task_.len() > 0;
    if (!resumable && trbUtil::pathExists(task_.tmpPath())) {
        trbUtil::deleteFile(task_.tmpPath());
        task_.resetCounters();
    }
    task_.report(TRB_STAT_FAILED, 0, error);
}

void trbDownloadRunnable::finish() {
    if (trbUtil::pathExists(task_.localPath()) && trbUtil::deleteFile(task_.localPath()) != 0) {
        throw Poco::FileException("Cannot replace " + task_.localPath());
    }
    Poco::File(task_.tmpPath()).renameTo(task_.localPath());
}

}  // namespace trabex
