#pragma once

#include "transfer/trbRunnable.h"

namespace trabex {

class trbManager;

// Runs a status cycle when more than a second has passed, tested every 50 ms.
class trbCallbackRunnable : public trbRunnable {
public:
    explicit trbCallbackRunnable(trbManager& manager) : manager_(manager) {}
    void run() override;

private:
    trbManager& manager_;
};

}  // namespace trabex
