// zelk_host: a host of the message-queue client, through its exported
// classes only. Every callback is printed as one JSON line on standard output
// ({"event":"onConnect","clientId":...}); commands come as JSON lines on
// standard input ({"cmd":"subscribe","topic":"news","flag":true}), and each
// is answered with {"event":"result","cmd":...,"result":...}.
//
//   zelk_host --config FILE [--give-up-after N] [--exit-on-app-exit]
//             [--echo FROM=TO] [--count TOPIC=N]
//
// Commands: init, fini, login (optional addr, port, user, password,
// clientId), logout, subscribe (topic, flag), heartbeat, unsubscribe (topic),
// removeAll (topic), onlineUsers, persistent (topic), appExit (code),
// publish (type, topic, body or body_hex, reply, qos, protocol), status (the
// connection state, and "discarded": received bytes dropped as no frame),
// config, quit.
//
// --give-up-after N: onGetReplyMsgFailure gives a request up (-1) on its Nth
// call. --exit-on-app-exit: onAppExit ends the process as the library's
// default does. --echo FROM=TO: every message read on FROM is published again
// on TO, unprinted. --count TOPIC=N: messages read on TOPIC are counted, not
// printed, and {"event":"counted"} follows every Nth.
#include <json/json.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "mqclient/zelk_client.h"
#include "platform/JsonFile.h"

namespace {

using ZELK::zelk_requestMsg;

std::mutex g_outputLock;

void print(Json::Value event) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string line = Json::writeString(builder, event);
    std::lock_guard<std::mutex> guard(g_outputLock);
    std::cout << line << std::endl;
}

Json::Value event(const char* name) {
    Json::Value value;
    value["event"] = name;
    return value;
}

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

Json::Value messageFields(const char* name, const zelk_requestMsg& message) {
    Json::Value value = event(name);
    value["id"] = message.getMsgId();
    value["type"] = message.getMsgType();
    value["topic"] = message.getTopic();
    value["reply"] = message.getReply();
    value["qos"] = message.getQos();
    value["protocol"] = message.getProtocol();
    if (message.getProtocol() == "0101") {
        value["body"] = message.getMsgBody();
    } else {
        value["body_hex"] = toHex(message.getMsgBody());
    }
    return value;
}

struct Options {
    std::string config;
    int giveUpAfter = 0;
    bool exitOnAppExit = false;
    std::string echoFrom;
    std::string echoTo;
    std::string countTopic;
    int countTarget = 0;
};

// "A=B" split at its first "=".
std::pair<std::string, std::string> pairOf(const std::string& text) {
    const auto at = text.find('=');
    return {text.substr(0, at), at == std::string::npos ? std::string() : text.substr(at + 1)};
}

class HostCallback : public ZELK::zelk_callback {
public:
    explicit HostCallback(const Options& options) : _options(options) {}

    void setClient(ZELK::zelk_client* client) { _client = client; }

    void onConnect(std::string& clientId) override {
        Json::Value value = event("onConnect");
        value["clientId"] = clientId;
        print(value);
    }
    void onConnectFailure(std::string& clientId, int code, std::string& text) override {
        print(failure("onConnectFailure", clientId, code, text));
    }
    void onConnectBroken(std::string& clientId, int code, std::string& text) override {
        print(failure("onConnectBroken", clientId, code, text));
    }
    void onDisconnect(std::string& clientId) override {
        Json::Value value = event("onDisconnect");
        value["clientId"] = clientId;
        print(value);
    }
    void onDisconnectFailure() override { print(event("onDisconnectFailure")); }
    void onSubscribe(std::string& clientId, std::string& topic) override {
        print(topicEvent("onSubscribe", clientId, topic));
    }
    void onSubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text) override {
        print(topicFailure("onSubscribeFailure", clientId, topic, code, text));
    }
    void onUnsubscribe(std::string& clientId, std::string& topic) override {
        print(topicEvent("onUnsubscribe", clientId, topic));
    }
    void onUnsubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text) override {
        print(topicFailure("onUnsubscribeFailure", clientId, topic, code, text));
    }
    int onRead(const zelk_requestMsg& message) override {
        if (!_options.echoFrom.empty() && message.getTopic() == _options.echoFrom && _client) {
            zelk_requestMsg echo(message.getMsgType(), _options.echoTo, message.getMsgBody(), 0, 0,
                                 message.getProtocol());
            _client->publish(echo);
            return 0;
        }
        if (!_options.countTopic.empty() && message.getTopic() == _options.countTopic) {
            if (++_counted % _options.countTarget == 0) {
                Json::Value value = event("counted");
                value["topic"] = _options.countTopic;
                value["n"] = _counted.load();
                print(value);
            }
            return 0;
        }
        print(messageFields("onRead", message));
        return 0;
    }
    void onGetOnlineUsers(const std::vector<std::string>& users) override {
        Json::Value value = event("onGetOnlineUsers");
        value["users"] = Json::arrayValue;
        for (const auto& user : users) {
            value["users"].append(user);
        }
        print(value);
    }
    void onOtherUserOnlineOffline(std::string& user, int state, std::string& desc) override {
        Json::Value value = event("onOtherUserOnlineOffline");
        value["user"] = user;
        value["state"] = state;
        value["desc"] = desc;
        print(value);
    }
    void onGetReplyMsg(const zelk_requestMsg& answer) override { print(messageFields("onGetReplyMsg", answer)); }
    int onGetReplyMsgFailure(const zelk_requestMsg& request) override {
        int calls = 0;
        {
            std::lock_guard<std::mutex> guard(_failuresLock);
            calls = ++_failures[request.getMsgId()];
        }
        const bool giveUp = _options.giveUpAfter > 0 && calls >= _options.giveUpAfter;
        Json::Value value = messageFields("onGetReplyMsgFailure", request);
        value["calls"] = calls;
        value["giveUp"] = giveUp;
        print(value);
        return giveUp ? -1 : 0;
    }
    void onServerInfo(std::string& serverAddr, unsigned int port) override {
        Json::Value value = event("onServerInfo");
        value["addr"] = serverAddr;
        value["port"] = port;
        print(value);
    }
    void onAppExit(int exitCode) override {
        Json::Value value = event("onAppExit");
        value["exitCode"] = exitCode;
        print(value);
        if (_options.exitOnAppExit) {
            zelk_callback::onAppExit(exitCode);
        }
    }
    void onRemoveAllMsgByTopic(std::string& topic, int code, std::string& text) override {
        Json::Value value = event("onRemoveAllMsgByTopic");
        value["topic"] = topic;
        value["code"] = code;
        value["text"] = text;
        print(value);
    }

private:
    static Json::Value failure(const char* name, const std::string& clientId, int code, const std::string& text) {
        Json::Value value = event(name);
        value["clientId"] = clientId;
        value["code"] = code;
        value["text"] = text;
        return value;
    }
    static Json::Value topicEvent(const char* name, const std::string& clientId, const std::string& topic) {
        Json::Value value = event(name);
        value["clientId"] = clientId;
        value["topic"] = topic;
        return value;
    }
    static Json::Value topicFailure(const char* name, const std::string& clientId, const std::string& topic, int code,
                                    const std::string& text) {
        Json::Value value = failure(name, clientId, code, text);
        value["topic"] = topic;
        return value;
    }

    const Options& _options;
    ZELK::zelk_client* _client = nullptr;
    std::atomic<int> _counted{0};
    std::mutex _failuresLock;
    std::map<std::string, int> _failures;
};

// Runs one command; its result, or nullopt for quit.
std::optional<Json::Value> run(ZELK::zelk_client& client, const Json::Value& command) {
    const std::string name = command["cmd"].asString();
    Json::Value result = event("result");
    result["cmd"] = name;
    if (name == "init") {
        result["result"] = client.init();
    } else if (name == "fini") {
        result["result"] = client.fini();
    } else if (name == "login") {
        result["result"] =
            command.isMember("addr")
                ? client.login(command["addr"].asString(), command["port"].asInt(), command["user"].asString(),
                               command["password"].asString(), command["clientId"].asString())
                : client.login();
    } else if (name == "logout") {
        result["result"] = client.logout();
    } else if (name == "subscribe") {
        result["result"] = client.subscribe(command["topic"].asString(), command["flag"].asBool());
    } else if (name == "heartbeat") {
        result["result"] = client.subscribe_user_online_offline_info();
    } else if (name == "unsubscribe") {
        result["result"] = client.unsubscribe(command["topic"].asString());
    } else if (name == "removeAll") {
        result["result"] = client.removeAllMsgByTopic(command["topic"].asString());
    } else if (name == "onlineUsers") {
        result["result"] = client.getOnlineUsers();
    } else if (name == "persistent") {
        result["result"] = client.getPersistentTopicMsgs(command["topic"].asString());
    } else if (name == "appExit") {
        result["result"] = client.postAppExitMsg(command["code"].asInt());
    } else if (name == "publish") {
        const std::string body =
            command.isMember("body_hex") ? fromHex(command["body_hex"].asString()) : command["body"].asString();
        const zelk_requestMsg message(command.get("type", 150).asInt(), command["topic"].asString(), body,
                                      command.get("reply", 0).asInt(), command.get("qos", 0).asInt(),
                                      command.get("protocol", "0101").asString());
        result["result"] = client.publish(message);
        result["id"] = message.getMsgId();
        result["replyAfter"] = message.getReply();
    } else if (name == "status") {
        result["result"] = static_cast<int>(client.getCurrentConnectStatus());
        result["discarded"] = static_cast<Json::Int64>(client.getDiscardedBytes());
    } else if (name == "config") {
        const ZELK::zelk_configModel model = client.getConfigModel();
        result["result"] = 0;
        result["serverAddr"] = model.getServerAddr();
        result["serverPort"] = model.getServerPort();
        result["clientId"] = model.getClientId();
        result["loginName"] = model.getLoginName();
    } else if (name == "quit") {
        return std::nullopt;
    } else {
        result["error"] = "unknown command";
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--exit-on-app-exit") {
            options.exitOnAppExit = true;
            continue;
        }
        const std::string value = i + 1 < argc ? argv[++i] : "";
        if (flag == "--config") {
            options.config = value;
        } else if (flag == "--give-up-after") {
            options.giveUpAfter = std::stoi(value);
        } else if (flag == "--echo") {
            std::tie(options.echoFrom, options.echoTo) = pairOf(value);
        } else if (flag == "--count") {
            const auto [topic, count] = pairOf(value);
            options.countTopic = topic;
            options.countTarget = std::stoi(count);
        } else {
            std::cerr << "zelk_host: unknown option " << flag << "\n";
            return 2;
        }
    }
    if (options.config.empty()) {
        std::cerr << "usage: zelk_host --config FILE [--give-up-after N] [--exit-on-app-exit] [--echo FROM=TO] "
                     "[--count TOPIC=N]\n";
        return 2;
    }
    HostCallback callback(options);
    ZELK::zelk_client client(options.config, &callback);
    callback.setClient(&client);
    print(event("ready"));
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) {
            continue;
        }
        Json::Value command;
        std::string errors;
        if (!platform::ParseJson(line, command, errors)) {
            Json::Value value = event("error");
            value["error"] = errors;
            print(value);
            continue;
        }
        const auto result = run(client, command);
        if (!result) {
            break;
        }
        print(*result);
    }
    client.fini();
    return 0;
}
