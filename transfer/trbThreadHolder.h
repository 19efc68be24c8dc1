#pragma once

#include <memory>
#include <string>

#include "platform/WorkerThreads.h"
#include "transfer/trbRunnable.h"

namespace trabex {

// A thread and the body it runs; freeing the holder joins the thread and
// frees the body.
class trbThreadHolder {
public:
    trbThreadHolder(std::unique_ptr<trbRunnable> runnable, std::string name);
    ~trbThreadHolder();
    trbThreadHolder(const trbThreadHolder&) = delete;
    trbThreadHolder& operator=(const trbThreadHolder&) = delete;

    void start();
    void join();
    trbRunnable& runnable() { return *runnable_; }

private:
    std::unique_ptr<trbRunnable> runnable_;
    std::string name_;
    platform::WorkerThreads thread_;
};

}  // namespace trabex
