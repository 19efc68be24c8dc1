#pragma once

#include "transfer/trbTaskInterface.h"

namespace trabex {

// An upload task: one local file sent to an http URL as a multipart form.
class trbUploader : public trbTaskInterface {
public:
    trbUploader(uint32_t id, std::string url, std::string localPath, std::string params, int64_t size,
                trbMgrInterface* owner);

    int remove() override;

protected:
    std::unique_ptr<trbRunnable> makeRunnable() override;
};

}  // namespace trabex
