#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace lumo::test {

// When the test asked for something and when it was done: what happened in
// between happened at some moment of that stretch.
struct Moment {
    std::chrono::steady_clock::time_point asked, done;

    template <typename Action>
    static Moment Around(Action&& action) {
        Moment moment;
        moment.asked = std::chrono::steady_clock::now();
        std::forward<Action>(action)();
        moment.done = std::chrono::steady_clock::now();
        return moment;
    }

    // When `condition`, false when asked first, came true, looked at every
    // 10 ms for at most `limit`: from the start of the last look that found it
    // false to the end of the first that found it true. Nothing when it stayed
    // false.
    template <typename Condition>
    static std::optional<Moment> When(Condition&& condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        Moment moment;
        for (auto look = std::chrono::steady_clock::now();; look = std::chrono::steady_clock::now()) {
            if (condition()) {
                moment.done = std::chrono::steady_clock::now();
                return moment;
            }
            if (look > deadline) return std::nullopt;
            moment.asked = look;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// A length a program measures between two things the test made happen, in
// ms, as far as the test can know it: at least from the first one's end to
// the second one's start, at most from the first one's start to the second
// one's end. A busy machine widens it; it never shifts it, so a length that
// lies outside is a fault, however loaded the machine.
struct Span {
    double least = 0, most = 0;

    static Span Between(const Moment& first, const Moment& second) {
        using Ms = std::chrono::duration<double, std::milli>;
        return {Ms(second.asked - first.done).count(), Ms(second.done - first.asked).count()};
    }
    // A length less a part of it (a pause within it).
    Span operator-(const Span& part) const { return {least - part.most, most - part.least}; }
    // Allowing for what the program adds or leaves out at either end.
    Span Widened(double shorterMs, double longerMs) const { return {least - shorterMs, most + longerMs}; }

    ::testing::AssertionResult Holds(double ms) const {
        if (ms >= least && ms <= most) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ms << " ms lies outside [" << least << ", " << most << "] ms";
    }
    // A length measured on a clock of whole milliseconds.
    ::testing::AssertionResult HoldsMeasured(double ms) const {
        constexpr double kTickMs = 2;
        return Widened(kTickMs, kTickMs).Holds(ms);
    }
};

}  // namespace lumo::test
