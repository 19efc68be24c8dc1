#pragma once

#include "transfer/trbHTTPUploadFile.h"
#include "transfer/trbRunnable.h"

namespace trabex {

class trbUploader;

// The worker of an upload: sends the whole file, retries once, and reports
// completion with the server's answer or failure with an error text.
class trbUploadRunnable : public trbRunnable {
public:
    static constexpr int kMaxAttempts = 2;

    explicit trbUploadRunnable(trbUploader& task) : task_(task) {}

    void run() override;
    // Clears the run flag and breaks the send in progress.
    void stop() override;

private:
    void attempts();

    trbUploader& task_;
    trbHTTPUploadFile request_;
};

}  // namespace trabex
