#include "transfer/trbThreadHolder.h"

#include <pthread.h>

namespace trabex {

trbThreadHolder::trbThreadHolder(std::unique_ptr<trbRunnable> runnable, std::string name)
    : runnable_(std::move(runnable)), name_(std::move(name)) {}

trbThreadHolder::~trbThreadHolder() { join(); }

void trbThreadHolder::start() {
    thread_ = std::thread([this] {
        // Named so that a stray thread of the library is easy to spot.
        pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
        runnable_->run();
    });
}

void trbThreadHolder::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace trabex
