#pragma once

#include <json/json.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace lumo::test {

// A program a test drives by JSON lines: commands to its standard input, one
// event per line (an object whose "event" names its kind) from its standard
// output. Events are taken in order; those a wait passes over are kept for
// later waits.
class JsonEventChild {
public:
    using Clock = std::chrono::steady_clock;
    using Predicate = std::function<bool(const Json::Value&)>;

    JsonEventChild(const std::vector<std::string>& argv, const ChildProcess::Options& options = {});

    void send(const Json::Value& command);
    // The next event that satisfies the test; a null value when none comes in
    // time. An "error" event fails at once.
    Json::Value waitEvent(const Predicate& wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    Json::Value waitEvent(const std::string& kind, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every event of a kind that arrives until the time is up (or the program
    // ends), earlier kept ones included.
    std::vector<Json::Value> collect(const Predicate& wanted, std::chrono::milliseconds duration);

    ChildProcess& process() { return *_child; }

    static std::string compact(const Json::Value& value);
    // One JSON line; throws std::runtime_error for what is no JSON.
    static Json::Value parse(const std::string& line);

private:
    bool readEvent(Clock::time_point deadline, Json::Value& event);

    std::unique_ptr<ChildProcess> _child;
    std::vector<Json::Value> _unclaimed;
};

}  // namespace lumo::test
