#include "tests/peers/MqServerPeer.h"

#include <sstream>
#include <stdexcept>

#include "tests/peers/ProgramOutput.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

std::string MqServerPeer::launcher() { return (BinDir() / "qorv.wyn.mq").string(); }

MqServerPeer::MqServerPeer(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {launcher()};
    argv.insert(argv.end(), options.begin(), options.end());
    _child = std::make_unique<JsonEventChild>(argv);
    const Json::Value ready = waitEvent("ready", std::chrono::seconds(30));
    if (ready.isNull()) {
        throw std::runtime_error("the message-queue peer did not get ready");
    }
    _port = ready["port"].asInt();
    _pid = ready["pid"].asInt();
}

Json::Value MqServerPeer::waitEvent(const std::function<bool(const Json::Value&)>& wanted,
                                    std::chrono::milliseconds timeout) {
    return _child->waitEvent(wanted, timeout);
}

Json::Value MqServerPeer::waitEvent(const std::string& kind, std::chrono::milliseconds timeout) {
    return _child->waitEvent(kind, timeout);
}

std::vector<Json::Value> MqServerPeer::collect(const std::function<bool(const Json::Value&)>& wanted,
                                               std::chrono::milliseconds duration) {
    return _child->collect(wanted, duration);
}

void MqServerPeer::command(const Json::Value& command) {
    _child->send(command);
    const std::string name = command["cmd"].asString();
    const Json::Value done =
        waitEvent([&](const Json::Value& event) { return event["event"] == "done" && event["cmd"] == name; });
    if (done.isNull()) {
        throw std::runtime_error("peer did not carry out " + JsonEventChild::compact(command));
    }
}

void MqServerPeer::publish(const std::string& topic, const std::string& body, const std::string& protocol) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : body) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    Json::Value publish;
    publish["cmd"] = "publish";
    publish["type"] = 100;
    publish["topic"] = topic;
    publish["body_hex"] = hex;
    publish["protocol"] = protocol;
    command(publish);
}

std::string MqServerPeer::bodyOf(const Json::Value& frame) {
    const std::string hex = frame["body_hex"].asString();
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

std::vector<Json::Value> MqServerPeer::decode(const std::string& bytes) {
    std::vector<Json::Value> frames;
    std::istringstream lines(programOutput({launcher(), "decode"}, bytes));
    for (std::string line; std::getline(lines, line);) {
        frames.push_back(JsonEventChild::parse(line));
    }
    return frames;
}

}  // namespace lumo::test
