#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/JsonEventChild.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// caption_host in a folder of its own ("Velmaro.json" there), with a private
// PulseAudio and webclient_peer on the service's own port and the web-page
// client's.
class CaptionHostFixture : public ::testing::Test {
protected:
    static Json::Value Command(const std::string& cmd) {
        Json::Value command;
        command["cmd"] = cmd;
        return command;
    }

    // Starts caption_host afresh with the settings and the extra arguments,
    // and waits for it to be ready.
    void StartHost(const std::string& config, const std::vector<std::string>& arguments = {},
                   const ChildProcess::Options& options = {}) {
        host.reset();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Velmaro.json") << config;
        std::vector<std::string> argv{(BinDir() / "caption_host").string(),
                                      "--port",
                                      std::to_string(own.port()),
                                      "--client-port",
                                      std::to_string(client.port()),
                                      "--folder",
                                      folder.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        host = std::make_unique<JsonEventChild>(argv, options);
        ASSERT_FALSE(host->waitEvent("ready", std::chrono::seconds(60)).isNull());
    }

    // The command's "done" event; null when it does not come in time.
    Json::Value Run(const Json::Value& command) {
        host->send(command);
        const std::string cmd = command["cmd"].asString();
        return host->waitEvent([&](const Json::Value& e) { return e["event"] == "done" && e["cmd"] == cmd; },
                               std::chrono::seconds(60));
    }
    Json::Value Run(const std::string& cmd) { return Run(Command(cmd)); }
    Json::Value Run(const char* cmd) { return Run(Command(cmd)); }

    PulseServer pulse;
    UdpPeer own{"webclient_peer"};     // the service's own port
    UdpPeer client{"webclient_peer"};  // the web-page client
    std::filesystem::path folder = TestRoot() / "host";
    std::unique_ptr<JsonEventChild> host;
};

}  // namespace lumo::test
