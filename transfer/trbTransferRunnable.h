#pragma once

#include <Poco/URI.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transfer/trbRunnable.h"

namespace trabex {

class trbTaskInterface;

// What the download and upload workers share: the run (the address must be
// http; an exception ends the transfer as failed; a run that ends while the
// task is still running or stopping reports it stopped) and the loop of
// attempts, half a second apart, until one ends the transfer or the run stops.
class trbTransferRunnable : public trbRunnable {
public:
    void run() final;

protected:
    enum class Next { kDone, kRetry };

    explicit trbTransferRunnable(trbTaskInterface& task) : transferTask_(task) {}

    // The transfer from or to `uri`; throws on failure.
    virtual void transfer(const Poco::URI& uri) = 0;
    // Reports the failure (no text for an exception of unknown kind).
    virtual void fail(const std::optional<std::string>& error);
    // The elapsed microseconds the stopped report carries.
    virtual int64_t stoppedElapsed() const { return 0; }
    // Runs `attempt` while the run goes on, until it says kDone.
    void attemptWhileRunning(const std::function<Next()>& attempt);

private:
    trbTaskInterface& transferTask_;
};

}  // namespace trabex
