#pragma once

#include "transfer/trbMgrInterface.h"

namespace trabex {

class trbDownloadMgr : public trbMgrInterface {
public:
    using trbMgrInterface::trbMgrInterface;
    ~trbDownloadMgr() override;

    int createTask(uint32_t id, const std::string& url, const std::string& localPath, const std::string& params,
                   bool autoStart) override;

protected:
    void retire(trbTaskInterface& task) override;
};

}  // namespace trabex
