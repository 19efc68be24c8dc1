#include "transfer/trbCronRunnable.h"

#include "transfer/trbManager.h"

namespace trabex {

void trbCronRunnable::run() {
    while (running()) {
        try {
            manager_.tickManagers();
        } catch (...) {
            // A failed period changes nothing; the next one runs normally.
        }
        sleepFor(std::chrono::milliseconds(50));
    }
}

}  // namespace trabex
