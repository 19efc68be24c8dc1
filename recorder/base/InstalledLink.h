#pragma once

#include <mutex>
#include <utility>

namespace scrivo {

// A function that the process installs once and any thread calls (a link of the
// recorder to the platform). Reached through a function-local object, so that a link
// installed while the library loads never runs ahead of its construction.
template <class Function>
class InstalledLink {
public:
    static void set(Function function) {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        s.function = std::move(function);
    }
    // A copy, so that the caller runs it without the lock.
    static Function get() {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        return s.function;
    }

private:
    struct Slot {
        std::mutex mutex;  // guards function
        Function function;
    };
    static Slot& slot() {
        static Slot s;
        return s;
    }
};

}  // namespace scrivo
