#pragma once

#include <dirent.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/peers/JsonEventChild.h"
#include "tests/support/TestFolders.h"

namespace ZELK::test {

// The message-queue client's host program (build/bin/zelk_host), seen from
// outside: every callback is an event, every command gets its result.
class ZelkHostProcess {
public:
    explicit ZelkHostProcess(const std::string& config, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {(lumo::test::BinDir() / "zelk_host").string(), "--config", config};
        argv.insert(argv.end(), options.begin(), options.end());
        lumo::test::ChildProcess::Options childOptions;
        childOptions.env["LUMO_DEBUG_OUTPUT"] = (lumo::test::TestRoot() / "zelk_host-debug.txt").string();
        _host = std::make_unique<lumo::test::JsonEventChild>(argv, childOptions);
        if (_host->waitEvent("ready", std::chrono::seconds(30)).isNull()) {
            throw std::runtime_error("zelk_host did not start");
        }
    }

    // Runs a command and returns its result event (null when none came).
    Json::Value call(const Json::Value& command, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        _host->send(command);
        const std::string name = command["cmd"].asString();
        return _host->waitEvent(
            [&](const Json::Value& event) { return event["event"] == "result" && event["cmd"] == name; }, timeout);
    }
    Json::Value call(const char* name) {
        Json::Value command;
        command["cmd"] = name;
        return call(command);
    }

    Json::Value waitEvent(const std::string& kind, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return _host->waitEvent(kind, timeout);
    }
    Json::Value waitEvent(const lumo::test::JsonEventChild::Predicate& wanted,
                          std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return _host->waitEvent(wanted, timeout);
    }
    std::vector<Json::Value> collect(const lumo::test::JsonEventChild::Predicate& wanted,
                                     std::chrono::milliseconds duration) {
        return _host->collect(wanted, duration);
    }

    lumo::test::ChildProcess& process() { return _host->process(); }

    int threadCount() {
        int count = 0;
        const std::string tasks = "/proc/" + std::to_string(process().pid()) + "/task";
        if (DIR* dir = opendir(tasks.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                count += entry->d_name[0] != '.';
            }
            closedir(dir);
        }
        return count;
    }

private:
    std::unique_ptr<lumo::test::JsonEventChild> _host;
};

}  // namespace ZELK::test
