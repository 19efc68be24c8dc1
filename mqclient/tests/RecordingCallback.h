#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "mqclient/zelk_callback.h"

namespace ZELK::test {

// A host callback that writes each call down as one line of text
// ("onSubscribe news", "onSubscribeFailure news 20 请求失败") for the
// in-process tests; onAppExit is only written down.
class RecordingCallback : public zelk_callback {
public:
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> guard(_lock);
        return _calls;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(_lock);
        _calls.clear();
    }
    // Waits until a call starting with `prefix` was written down.
    bool waitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        std::unique_lock<std::mutex> guard(_lock);
        return _changed.wait_for(guard, timeout, [&] {
            for (const auto& call : _calls) {
                if (call.rfind(prefix, 0) == 0) {
                    return true;
                }
            }
            return false;
        });
    }

    void onConnect(std::string& clientId) override { add("onConnect " + clientId); }
    void onConnectFailure(std::string&, int code, std::string& text) override {
        add("onConnectFailure " + std::to_string(code) + " " + text);
    }
    void onConnectBroken(std::string&, int code, std::string& text) override {
        add("onConnectBroken " + std::to_string(code) + " " + text);
    }
    void onDisconnect(std::string&) override { add("onDisconnect"); }
    void onDisconnectFailure() override { add("onDisconnectFailure"); }
    void onSubscribe(std::string&, std::string& topic) override { add("onSubscribe " + topic); }
    void onSubscribeFailure(std::string&, std::string& topic, int code, std::string& text) override {
        add("onSubscribeFailure " + topic + " " + std::to_string(code) + " " + text);
    }
    void onUnsubscribe(std::string&, std::string& topic) override { add("onUnsubscribe " + topic); }
    void onUnsubscribeFailure(std::string&, std::string& topic, int code, std::string& text) override {
        add("onUnsubscribeFailure " + topic + " " + std::to_string(code) + " " + text);
    }
    int onRead(const zelk_requestMsg& message) override {
        add("onRead " + message.getTopic() + " " + message.getMsgBody());
        return 0;
    }
    void onGetOnlineUsers(const std::vector<std::string>& users) override {
        std::string line = "onGetOnlineUsers";
        for (const auto& user : users) {
            line += " " + user;
        }
        add(line);
    }
    void onOtherUserOnlineOffline(std::string& user, int state, std::string& desc) override {
        add("onOtherUserOnlineOffline " + user + " " + std::to_string(state) + " " + desc);
    }
    void onGetReplyMsg(const zelk_requestMsg& answer) override { add("onGetReplyMsg " + answer.getTopic()); }
    int onGetReplyMsgFailure(const zelk_requestMsg& request) override {
        add("onGetReplyMsgFailure " + request.getMsgId());
        return 0;
    }
    void onServerInfo(std::string& address, unsigned int port) override {
        add("onServerInfo " + address + " " + std::to_string(port));
    }
    void onAppExit(int exitCode) override { add("onAppExit " + std::to_string(exitCode)); }
    void onRemoveAllMsgByTopic(std::string& topic, int code, std::string& text) override {
        add("onRemoveAllMsgByTopic " + topic + " " + std::to_string(code) + " " + text);
    }

private:
    void add(std::string call) {
        {
            std::lock_guard<std::mutex> guard(_lock);
            _calls.push_back(std::move(call));
        }
        _changed.notify_all();
    }

    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::vector<std::string> _calls;
};

}  // namespace ZELK::test
