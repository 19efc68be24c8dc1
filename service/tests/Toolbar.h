#pragma once

// The service's floating toolbar under a private X server, driven from
// outside: `lwin dump`, `lwin rect`, `lwin click`, `lwin post`, and the
// web-page client's peer over UDP.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/ServiceProgram.h"
#include "tests/support/Lwin.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace lumo::test {

// The service under a private X server of `dpi`, the web-page client's peer
// known to it by a keep-alive naming its port and its (live) process.
class Toolbar {
public:
    explicit Toolbar(int dpi, const std::vector<std::string>& monitors = {})
        : display(1920, 1080), name(dpi >= 96 && dpi <= 144 ? "FloatUIWnd15" : "FloatUIWnd") {
        const auto resources = lumo::test::TestRoot() / "resources";
        std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
        EXPECT_EQ(display.run({"xrdb", "-nocpp", "-merge", resources.string()}), 0);
        std::filesystem::remove_all(program.file("log"));  // a run before this one in the test left its own
        for (std::size_t i = 0; i + 1 < monitors.size(); i += 2) {
            EXPECT_EQ(display.run({"xrandr", "--setmonitor", monitors[i], monitors[i + 1], "none"}), 0);
        }
        service = program.start();
        EXPECT_TRUE(program.waitRunning()) << program.log();
        client.send("lumo", R"({"req":"keeplive","id":1,"data":{"uiport":)" + std::to_string(client.port()) +
                                R"(,"UIProcessID":)" + std::to_string(client.pid()) + "}}");
        EXPECT_TRUE(client.next(10000)) << "the keep-alive's answer";
    }
    ~Toolbar() {
        if (testing::Test::HasFailure()) std::cerr << program.log() << "\n";
        service->stop(SIGTERM, 20000);
    }

    // Of the toolbar unless another window is named.
    Json::Value Dump(const std::string& window = {}) const {
        const Lwin dumped = RunLwin({"dump", window.empty() ? name : window});
        EXPECT_EQ(dumped.exitCode, 0) << dumped.output;
        return ParseDump(dumped.output);
    }
    // The window's dump, or null while the window is not there (yet).
    Json::Value DumpIfShown(const std::string& window) const {
        const Lwin dumped = RunLwin({"dump", window});
        return dumped.exitCode == 0 ? ParseDump(dumped.output) : Json::Value();
    }
    Json::Value Rect(const std::string& window = {}) const {
        return ParseDump(RunLwin({"rect", window.empty() ? name : window}).output);
    }
    bool Click(const std::string& control, const std::string& window = {}) const {
        return RunLwin({"click", window.empty() ? name : window, control}).exitCode == 0;
    }
    void Post(int message, long long wParam = 0, long long lParam = 0, const std::string& window = {}) const {
        EXPECT_EQ(RunLwin({"post", window.empty() ? name : window, std::to_string(message), std::to_string(wParam),
                           std::to_string(lParam)})
                      .exitCode,
                  0);
    }
    void Send(const std::string& word, const std::string& data) {
        client.send("lumo", R"({"req":")" + word + R"(","id":5,"data":)" + data + "}");
    }
    // Waits until the dump satisfies `done`; the last dump.
    Json::Value WaitDump(const std::function<bool(const Json::Value&)>& done, int timeoutMs = 10000) const {
        Json::Value dump;
        WaitUntil([&] { return done(dump = Dump()); }, std::chrono::milliseconds(timeoutMs));
        return dump;
    }
    // The next datagram to the web page whose "req" is `req`, skipping others.
    Json::Value Next(const std::string& req, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const auto text = client.next(static_cast<int>(left.count()));
            if (!text) break;
            Json::Value datagram = ParseDump(*text);
            if (datagram["req"].asString() == req) return datagram;
        }
        return Json::Value();
    }
    // Shows the ball in `state` and waits for it.
    void Show(int state) {
        Send("float", R"({"status":)" + std::to_string(state) + R"(,"isShow":true,"zmPosition":-1})");
        WaitDump([&](const Json::Value& d) {
            return d["window"]["visible"].asBool() && d["floatbar"]["ballState"].asInt() == state;
        });
    }
    // Clicks the ball and lets the panel unfold. The toolbar counts its
    // making as a button-up: the first click comes 300 ms after it.
    void OpenPanel() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(Click("uisingle")) << Dump();
        WaitDump([](const Json::Value& d) { return !d["floatbar"]["animating"].asBool(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next button-up counts
    }

    lumo::test::XvfbDisplay display;
    const std::string name;  // the toolbar's class
    ServiceProgram program;
    UdpPeer client{"webclient_peer"};
    std::unique_ptr<lumo::test::ChildProcess> service;
};

}  // namespace lumo::test
