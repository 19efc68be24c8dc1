#include "tests/peers/JsonEventChild.h"

#include <csignal>
#include <sstream>
#include <stdexcept>

namespace lumo::test {
namespace {

ChildProcess::Options piped(ChildProcess::Options options) {
    options.pipeStdin = true;
    options.pipeStdout = true;
    return options;
}

}  // namespace

JsonEventChild::JsonEventChild(const std::vector<std::string>& argv, const ChildProcess::Options& options) {
    // A child that ended must fail the test, not end it.
    std::signal(SIGPIPE, SIG_IGN);
    _child = std::make_unique<ChildProcess>(argv, piped(options));
}

Json::Value JsonEventChild::parse(const std::string& line) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(builder, in, &value, &errors)) {
        throw std::runtime_error("child wrote no JSON: " + line);
    }
    return value;
}

std::string JsonEventChild::compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

void JsonEventChild::send(const Json::Value& command) { _child->writeStdin(compact(command) + "\n"); }

bool JsonEventChild::readEvent(Clock::time_point deadline, Json::Value& event) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::string line;
    if (!_child->readLine(line, static_cast<int>(std::max<int64_t>(left.count(), 0)))) {
        return false;
    }
    event = parse(line);
    if (event["event"] == "error") {
        throw std::runtime_error("child: " + compact(event));
    }
    return true;
}

Json::Value JsonEventChild::waitEvent(const Predicate& wanted, std::chrono::milliseconds timeout) {
    for (auto it = _unclaimed.begin(); it != _unclaimed.end(); ++it) {
        if (wanted(*it)) {
            Json::Value event = *it;
            _unclaimed.erase(it);
            return event;
        }
    }
    const auto deadline = Clock::now() + timeout;
    Json::Value event;
    while (readEvent(deadline, event)) {
        if (wanted(event)) {
            return event;
        }
        _unclaimed.push_back(event);
    }
    return Json::Value();
}

Json::Value JsonEventChild::waitEvent(const std::string& kind, std::chrono::milliseconds timeout) {
    return waitEvent([&](const Json::Value& event) { return event["event"].asString() == kind; }, timeout);
}

std::vector<Json::Value> JsonEventChild::collect(const Predicate& wanted, std::chrono::milliseconds duration) {
    std::vector<Json::Value> found;
    const auto deadline = Clock::now() + duration;
    while (true) {
        Json::Value event = waitEvent(wanted, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::max(deadline - Clock::now(), Clock::duration::zero())));
        if (event.isNull()) {
            return found;
        }
        found.push_back(event);
    }
}

}  // namespace lumo::test
