#include "common/log/LogForkCount.h"

#include <pthread.h>

#include <atomic>

namespace {

std::atomic<unsigned> g_forks{0};

}  // namespace

unsigned log_fork_count() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
    (void)registered;
    return g_forks.load(std::memory_order_relaxed);
}
