#include "transfer/trbThreadHolder.h"

namespace trabex {

trbThreadHolder::trbThreadHolder(std::unique_ptr<trbRunnable> runnable, std::string name)
    : runnable_(std::move(runnable)), name_(std::move(name)) {}

trbThreadHolder::~trbThreadHolder() { join(); }

void trbThreadHolder::start() {
    // Named so that a stray thread of the library is easy to spot.
    thread_.Start([this] { runnable_->run(); }, name_);
}

void trbThreadHolder::join() { thread_.Stop(); }

}  // namespace trabex
