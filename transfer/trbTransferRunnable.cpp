#include "transfer/trbTransferRunnable.h"

#include <Poco/Exception.h>

#include "transfer/trabex.h"
#include "transfer/trbTaskInterface.h"

namespace trabex {

void trbTransferRunnable::run() {
    try {
        Poco::URI uri(transferTask_.url());
        if (uri.getScheme() != "http") {
            throw Poco::Exception("Unknown protocol");
        }
        transfer(uri);
    } catch (const Poco::Exception& error) {
        fail(error.displayText());
    } catch (...) {
        fail(std::nullopt);
    }
    int state = transferTask_.state();
    if (state == TRB_STAT_RUNNING || state == TRB_STAT_STOPPING) {
        transferTask_.report(TRB_STAT_STOPPED, stoppedElapsed(), std::nullopt);
    }
    clearRunFlag();
}

void trbTransferRunnable::fail(const std::optional<std::string>& error) {
    transferTask_.report(TRB_STAT_FAILED, 0, error);
}

void trbTransferRunnable::attemptWhileRunning(const std::function<Next()>& attempt) {
    while (running()) {
        if (attempt() == Next::kDone || !running()) {
            return;
        }
        sleepFor(std::chrono::milliseconds(500));
    }
}

}  // namespace trabex
