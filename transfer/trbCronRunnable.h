#pragma once

#include "transfer/trbRunnable.h"

namespace trabex {

class trbManager;

// Serves the queued start, stop and delete requests every 50 ms.
class trbCronRunnable : public trbRunnable {
public:
    explicit trbCronRunnable(trbManager& manager) : manager_(manager) {}
    void run() override;

private:
    trbManager& manager_;
};

}  // namespace trabex
