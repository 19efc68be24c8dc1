#pragma once

// Sendrel as a program in a test: its own copy in the test's folder, its
// log, its job store read beside it, and the local UDP channel's peers (the
// guard and the service) that talk to it.
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/runtime/UdpJsonMessage.h"
#include "platform/FileContents.h"
#include "platform/PipeClient.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace sendrel::test {

namespace fs = std::filesystem;
using lumo::test::ChildProcess;
using lumo::test::TestRoot;
using lumo::test::UdpPeer;
using Clock = std::chrono::steady_clock;

inline std::string ReadAll(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One datagram that reached a peer.
struct Datagram {
    std::string text;
    std::string req;
    int id = 0;
    Poco::JSON::Object::Ptr data;
    Clock::time_point arrived;
};

// A peer of tests/peers that reads and writes the channel's JSON messages:
// the guard (guard_peer publishes its port as GUARDPORT and answers from
// it), or the service (webclient_peer on the service's first port).
class JsonPeer {
public:
    explicit JsonPeer(const std::string& program, const std::vector<std::string>& arguments = {})
        : _peer(program, {}, arguments) {}

    int port() const { return _peer.port(); }

    std::optional<Datagram> Next(int timeoutMs) {
        const std::optional<std::string> text = _peer.next(timeoutMs);
        if (!text) {
            return std::nullopt;
        }
        Poco::JSON::Parser parser;
        const auto message = parser.parse(*text).extract<Poco::JSON::Object::Ptr>();
        return Datagram{*text, message->getValue<std::string>("req"), message->getValue<int>("id"),
                        message->getObject("data"), Clock::now()};
    }

    // The next datagram of that word, others skipped.
    std::optional<Datagram> NextOf(const std::string& req, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (auto left = timeoutMs; left > 0;
             left =
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count())) {
            auto d = Next(left);
            if (!d || d->req == req) {
                return d;
            }
        }
        return std::nullopt;
    }

    void Send(int port, const std::string& req, int id, const Poco::JSON::Object& data) {
        _peer.send(std::to_string(port), UdpJsonMessage(req, id, data).ToString());
    }

private:
    UdpPeer _peer;
};

class Guard : public JsonPeer {
public:
    Guard() : JsonPeer("guard_peer") {}
};

// The service, on its first port, where Sendrel's notices go while the
// guard has named no other.
class Service : public JsonPeer {
public:
    Service() : JsonPeer("webclient_peer", {"--port", "56789"}) {}
};

inline Poco::JSON::Object UserId(const std::string& userId) {
    Poco::JSON::Object data;
    data.set("userid", userId);
    return data;
}

// The jobs of "upload.db" as (path, state), read beside the running Sendrel.
inline std::vector<std::pair<std::string, int>> StoredJobs(const fs::path& db) {
    std::vector<std::pair<std::string, int>> rows;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 5000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "select path, nTransState from upload order by path", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                  sqlite3_column_int(stmt, 1));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return rows;
}

// `lreg get 'Software\lumoCache' hasrecord`, as a support engineer would ask.
inline std::string HasRecord() {
    std::string out = lumo::test::CommandOutput(
        {(lumo::test::BinDir() / "lreg").string(), "get", "Software\\lumoCache", "hasrecord"});
    return out.substr(0, out.find('\n'));
}

class SendrelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        bin = TestRoot() / "bin";
        fs::create_directories(bin);
        fs::copy_file(lumo::test::BinDir() / "Sendrel", bin / "Sendrel");
        fs::create_directories(TestRoot() / "data" / "lumo");
    }

    void Config(const std::string& text) { std::ofstream(bin / "Velmaro.json") << text; }

    std::unique_ptr<ChildProcess> Start() {
        ChildProcess::Options options;
        options.stdoutFile = (TestRoot() / "stdout.txt").string();
        return std::make_unique<ChildProcess>(std::vector<std::string>{(bin / "Sendrel").string(), "--src=lumo"},
                                              options);
    }

    std::string Log() const { return ReadAll(bin / "log" / "upload.log"); }

    bool WaitForLog(const std::string& part, int timeoutMs) const {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (Log().find(part) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Writes the lesson folder into Sendrel's pipe, waiting for the pipe
    // while the program starts.
    static void PipeLesson(const std::string& path) {
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (!platform::PipeClient::send("Sendrel.pipe", path) && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // A program that the process list shows as the guard.
    std::unique_ptr<ChildProcess> StartFakeGuardProcess() {
        const fs::path wardel = TestRoot() / "Wardel";
        fs::copy_file("/bin/sleep", wardel);
        return std::make_unique<ChildProcess>(std::vector<std::string>{wardel.string(), "120"});
    }

    fs::path bin;
};

}  // namespace sendrel::test
