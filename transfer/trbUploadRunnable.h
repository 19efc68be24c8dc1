#pragma once

#include "transfer/trbHTTPUploadFile.h"
#include "transfer/trbTransferRunnable.h"

namespace trabex {

class trbUploader;

// The worker of an upload: sends the whole file, retries once, and reports
// completion with the server's answer or failure with an error text.
class trbUploadRunnable : public trbTransferRunnable {
public:
    static constexpr int kMaxAttempts = 2;

    explicit trbUploadRunnable(trbUploader& task);

    // Clears the run flag and breaks the send in progress.
    void stop() override;

private:
    void transfer(const Poco::URI& uri) override;

    trbUploader& task_;
    trbHTTPUploadFile request_;
};

}  // namespace trabex
