#include "transfer/trbDownloadRunnable.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <filesystem>
#include <fstream>

#include "transfer/trabex.h"
#include "transfer/trbDownloader.h"
#include "transfer/trbUtil.h"

namespace trabex {
namespace {

void createEmpty(const std::string& path) {
    Poco::File file(path);
    if (!trbUtil::pathExists(path) && !file.createFile()) {
        throw Poco::FileException(path + " create failed.");
    }
}

}  // namespace

void trbDownloadRunnable::stop() {
    trbRunnable::stop();
    remote_.abort();
}

void trbDownloadRunnable::run() {
    lastReport_ = trbUtil::nowMicros();
    try {
        Poco::URI uri(task_.url());
        if (uri.getScheme() != "http") {
            throw Poco::Exception("Unknown protocol");
        }
        prepareFiles();
        attempts(uri);
    } catch (const Poco::Exception& error) {
        task_.report(TRB_STAT_FAILED, 0, error.displayText());
    } catch (...) {
        task_.report(TRB_STAT_FAILED, 0, std::nullopt);
    }
    int state = task_.state();
    if (state == TRB_STAT_RUNNING || state == TRB_STAT_STOPPING) {
        task_.report(TRB_STAT_STOPPED, elapsed_, std::nullopt);
    }
    clearRunFlag();
}

void trbDownloadRunnable::prepareFiles() {
    createEmpty(task_.localPath());
    createEmpty(task_.tmpPath());
    Poco::File(task_.tmpPath()).setWriteable(true);
    if (static_cast<int64_t>(Poco::File(task_.tmpPath()).getSize()) < task_.curLen()) {
        task_.resetCounters();
    }
}

void trbDownloadRunnable::attempts(const Poco::URI& uri) {
    while (running()) {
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
        remote_.close();
        if (outcome == Outcome::kCompleted) {
            return;
        }
        if (!running()) {
            break;  // stopped: the broken connection is no failure of the task
        }
        if (outcome == Outcome::kFailed && ++failures_ > kMaxFailures) {
            task_.report(TRB_STAT_FAILED, 0, error);
            return;
        }
        sleepFor(std::chrono::milliseconds(500));
    }
}

trbDownloadRunnable::Outcome trbDownloadRunnable::attempt(const Poco::URI& uri, int64_t start, bool restart) {
    if (remote_.open(uri, start, 0) != 0) {
        throw Poco::Exception("Failed to open url, unknown error.");
    }
    if (task_.len() == 0) {
        task_.setLen(remote_.contentLength());
    }
    int64_t len = task_.len();
    int64_t contentLength = remote_.contentLength();
    if ((len > 0 && len - start != contentLength) || (len == -1 && contentLength != -1)) {
        throw Poco::Exception("Length of file mismatched.");
    }
    // Bytes written at `start` must be the bytes that start there.
    if (start > 0 && remote_.rangeFirstByte() != start) {
        throw Poco::Exception("Content-Range mismatched.");
    }
    if (task_.rangeMode() == trbDownloader::kRangeUnknown) {
        task_.setRangeMode(remote_.acceptsRanges() ? trbDownloader::kRangeServed : trbDownloader::kRangeNotServed);
    }
    if (restart) {
        task_.resetCounters();
        task_.setRangeMode(trbDownloader::kRangeNotServed);
        keepFailureCount_ = true;
    }

    std::filesystem::resize_file(task_.tmpPath(), static_cast<std::uintmax_t>(start));
    std::fstream out(task_.tmpPath(), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(start);
    if (!out) {
        throw Poco::WriteFileException(task_.tmpPath());
    }
    char buffer[kBlockSize];
    int64_t remaining = contentLength;
    while (running()) {
        int64_t count = remaining >= 1 && remaining < kBlockSize ? remaining : kBlockSize;
        int result = remote_.read(buffer, count);
        if (remaining != -1) {
            remaining -= count;
        }
        if (result == trbNetFile::kError) {
            throw Poco::Exception("Unknown error.");
        }
        if (count > 0) {
            out.write(buffer, count);
            out.flush();
            if (!out) {
                throw Poco::WriteFileException(task_.tmpPath());
            }
            task_.addCurLen(count);
            if (!keepFailureCount_) {
                failures_ = 0;
            }
        }
        int64_t now = trbUtil::nowMicros();
        elapsed_ = now > lastReport_ ? now - lastReport_ : 100000;
        if (result == trbNetFile::kAllRead || remaining == 0) {
            out.close();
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

void trbDownloadRunnable::finish() {
    if (trbUtil::pathExists(task_.localPath()) && trbUtil::deleteFile(task_.localPath()) != 0) {
        throw Poco::FileException("Cannot replace " + task_.localPath());
    }
    Poco::File(task_.tmpPath()).renameTo(task_.localPath());
}

}  // namespace trabex
