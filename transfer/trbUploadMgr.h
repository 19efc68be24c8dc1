#pragma once

#include "transfer/trbMgrInterface.h"

namespace trabex {

class trbUploadMgr : public trbMgrInterface {
public:
    using trbMgrInterface::trbMgrInterface;
    ~trbUploadMgr() override;

    // -2 when `localPath` is not an existing regular file.
    int createTask(uint32_t id, const std::string& url, const std::string& localPath, const std::string& params,
                   bool autoStart) override;

protected:
    void retire(trbTaskInterface& task) override;
};

}  // namespace trabex
