#include "tests/peers/MqServerPeer.h"

#include <csignal>
#include <sstream>
#include <stdexcept>

#include "tests/peers/ProgramOutput.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {
namespace {

Json::Value parseJson(const std::string& line) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(builder, in, &value, &errors)) {
        throw std::runtime_error("peer wrote no JSON: " + line);
    }
    return value;
}

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

}  // namespace

std::string MqServerPeer::launcher() { return (BinDir() / "qorv.wyn.mq").string(); }

MqServerPeer::MqServerPeer(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {launcher()};
    argv.insert(argv.end(), options.begin(), options.end());
    // A peer that ended must fail the test, not end it.
    std::signal(SIGPIPE, SIG_IGN);
    ChildProcess::Options pipes;
    pipes.pipeStdin = true;
    pipes.pipeStdout = true;
    _child = std::make_unique<ChildProcess>(argv, pipes);
    const Json::Value ready = waitEvent("ready", std::chrono::seconds(30));
    if (ready.isNull()) {
        throw std::runtime_error("the message-queue peer did not get ready");
    }
    _port = ready["port"].asInt();
    _pid = ready["pid"].asInt();
}

std::optional<Json::Value> MqServerPeer::nextLine(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::string line;
    if (!_child->readLine(line, static_cast<int>(std::max<int64_t>(left.count(), 0)))) {
        return std::nullopt;
    }
    return parseJson(line);
}

Json::Value MqServerPeer::waitEvent(const std::function<bool(const Json::Value&)>& wanted,
                                    std::chrono::milliseconds timeout) {
    for (auto it = _unclaimed.begin(); it != _unclaimed.end(); ++it) {
        if (wanted(*it)) {
            Json::Value event = *it;
            _unclaimed.erase(it);
            return event;
        }
    }
    const auto deadline = Clock::now() + timeout;
    while (auto event = nextLine(deadline)) {
        if ((*event)["event"] == "error") {
            throw std::runtime_error("peer: " + compact(*event));
        }
        if (wanted(*event)) {
            return *event;
        }
        _unclaimed.push_back(*event);
    }
    return Json::Value();
}

Json::Value MqServerPeer::waitEvent(const std::string& kind, std::chrono::milliseconds timeout) {
    return waitEvent([&](const Json::Value& event) { return event["event"].asString() == kind; }, timeout);
}

void MqServerPeer::command(const Json::Value& command) {
    _child->writeStdin(compact(command) + "\n");
    const std::string name = command["cmd"].asString();
    const Json::Value done =
        waitEvent([&](const Json::Value& event) { return event["event"] == "done" && event["cmd"] == name; });
    if (done.isNull()) {
        throw std::runtime_error("peer did not carry out " + compact(command));
    }
}

std::vector<Json::Value> MqServerPeer::decode(const std::string& bytes) {
    std::vector<Json::Value> frames;
    std::istringstream lines(programOutput({launcher(), "decode"}, bytes));
    for (std::string line; std::getline(lines, line);) {
        frames.push_back(parseJson(line));
    }
    return frames;
}

}  // namespace lumo::test
