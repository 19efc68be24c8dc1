#include "transfer/trbUploadRunnable.h"

#include <Poco/Exception.h>
#include <sys/stat.h>

#include "transfer/trabex.h"
#include "transfer/trbUploader.h"
#include "transfer/trbUtil.h"

namespace trabex {

trbUploadRunnable::trbUploadRunnable(trbUploader& task) : trbTransferRunnable(task), task_(task) {}

void trbUploadRunnable::stop() {
    trbRunnable::stop();
    request_.abort();
}

void trbUploadRunnable::transfer(const Poco::URI& uri) {
    trbHTTPUploadFile::Fields fields;
    if (!task_.params().empty() && !trbUtil::parseParameters(fields, task_.params())) {
        fields.clear();  // not a JSON object: the file goes without fields
    }
    struct stat info;
    if (stat(task_.localPath().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw Poco::Exception(task_.localPath() + "not exists.");
    }
    request_.open(uri, task_.localPath(), task_.len(), std::move(fields));
    int failures = 0;
    attemptWhileRunning([&] {
        task_.report(TRB_STAT_RUNNING, 0, std::nullopt);
        int64_t began = trbUtil::nowMicros();
        std::string message;
        int result = request_.send(message, 0);
        int64_t now = trbUtil::nowMicros();
        int64_t elapsed = now > began ? now - began : 1;
        if (result == 0) {
            task_.setCurLen(task_.len(), false);
            request_.setOffset(task_.len());
            task_.report(TRB_STAT_COMPLETED, elapsed, message);
            return Next::kDone;
        }
        if (!running()) {
            return Next::kDone;
        }
        if (++failures >= kMaxAttempts) {
            task_.report(TRB_STAT_FAILED, elapsed, message);
            return Next::kDone;
        }
        return Next::kRetry;
    });
}

}  // namespace trabex
