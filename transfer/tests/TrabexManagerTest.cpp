// The task machinery seen from the host: the running limit, the status text,
// the library's life cycle and what its exports are.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "transfer/tests/TrabexHost.h"

namespace trabex::test {
namespace {

namespace fs = std::filesystem;
using lumo::test::FileOptions;
using lumo::test::HttpPeer;
using Clock = std::chrono::steady_clock;

fs::path Target(const std::string& name) { return lumo::test::TestRoot() / name; }

// Names of the threads the library started (they all begin with "trb").
std::set<std::string> LibraryThreads() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("trb", 0) == 0) {
            names.insert(name);
        }
    }
    return names;
}

// Ten tasks run at once; the eleventh waits and starts once a place comes
// free (how soon is measured by the notice benchmark).
TEST(TrabexManager, ElevenTasksRunTenAtOnce) {
    HttpPeer peer;
    TrabexHost host;
    std::mutex gateLock;
    std::condition_variable gateOpened;
    int opened = -1;  // the gates 0..opened are open
    for (int i = 0; i < 11; ++i) {
        peer.route("/t" + std::to_string(i), [&, i](auto&, auto& response, auto&, int) {
            std::unique_lock<std::mutex> guard(gateLock);
            gateOpened.wait_for(guard, std::chrono::seconds(30), [&] { return opened >= i; });
            response.setContentLength(5);
            response.send() << "hello";
        });
    }
    std::vector<uint32_t> ids;
    for (int i = 0; i < 11; ++i) {
        ids.push_back(trb_create_download(peer.url("/t" + std::to_string(i)).c_str(),
                                          Target("t" + std::to_string(i)).c_str(), nullptr, 1));
    }
    for (int i = 0; i < 10; ++i) {
        host.waitState(ids[i], TRB_STAT_RUNNING);
    }
    host.waitState(ids[10], TRB_STAT_WAITING);
    EXPECT_EQ(peer.requests().size(), 10u);
    EXPECT_TRUE(peer.requestsTo("/t10").empty());

    {
        std::lock_guard<std::mutex> guard(gateLock);
        opened = 0;
    }
    gateOpened.notify_all();
    host.waitState(ids[0], TRB_STAT_COMPLETED);
    host.waitState(ids[10], TRB_STAT_RUNNING);
    EXPECT_EQ(peer.requestsTo("/t10").size(), 1u);

    {
        std::lock_guard<std::mutex> guard(gateLock);
        opened = 10;
    }
    gateOpened.notify_all();
    for (uint32_t id : ids) {
        host.waitState(id, TRB_STAT_COMPLETED);
    }
}

// The status text: key order, escapes, "%g" speed and whole seconds.
TEST(TrabexManager, StatusTextHasTheHostsForm) {
    HttpPeer peer;
    TrabexHost host;
    std::string data = RandomBytes(600000, 3);
    FileOptions slow;
    slow.trickleBytes = 20000;
    slow.trickleMillis = 100;  // 200 KB/s for 3 s
    peer.route("/slow", peer.serveFile(data, slow));

    fs::path odd = Target("课 \"q\" back\\slash\ttab.bin");
    uint32_t id = trb_create_download(peer.url("/slow").c_str(), odd.c_str(), nullptr, 0);
    Status created = host.waitState(id, TRB_STAT_STOPPED);
    std::string escaped = Target("课 \\\"q\\\" back\\\\slash\\ttab.bin").string();
    EXPECT_EQ(created.text,
              "{\"id\":" + std::to_string(id) +
                  ",\"stat\":2,\"len\":0,\"cur_len\":0,\"using_time\":0,\"speed\":0,\"type\":1,\"file\":\"" + escaped +
                  "\"}");

    auto started = Clock::now();
    trb_start_download(id);
    Status moving =
        host.waitFor(id, [](const Status& s) { return s.stat == TRB_STAT_RUNNING && s.number("cur_len") > 0; });
    std::string speedText = moving.text.substr(moving.text.find("\"speed\":") + 8);
    speedText = speedText.substr(0, speedText.find(','));
    double speed = std::stod(speedText);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%g", speed);
    EXPECT_EQ(speedText, printed);
    EXPECT_GT(speed, 50);
    EXPECT_LT(speed, 1000);

    Status done = host.waitState(id, TRB_STAT_COMPLETED);
    auto took = std::chrono::duration_cast<std::chrono::seconds>(done.arrived - started).count();
    EXPECT_EQ(done.text,
              "{\"id\":" + std::to_string(id) + ",\"stat\":3,\"len\":600000,\"cur_len\":600000,\"using_time\":" +
                  std::to_string(done.number("using_time")) + ",\"speed\":0,\"type\":1,\"file\":\"" + escaped + "\"}");
    // Whole seconds of the download, which the host saw take at least 3 s.
    EXPECT_GE(done.number("using_time"), 1);
    EXPECT_LE(done.number("using_time"), took + 1);
}

// The end of each task is told, one download after another, the failed one
// after its tries (how soon the end is told is measured by the notice
// benchmark).
TEST(TrabexManager, EveryEndedTaskIsTold) {
    HttpPeer peer;
    TrabexHost host;
    peer.route("/f", peer.serveFile("small file"));
    peer.route("/missing", peer.status(404));
    for (const char* path : {"/f", "/f", "/f", "/missing"}) {
        SCOPED_TRACE(path);
        std::size_t asked = peer.requestsTo(path).size();
        uint32_t id = trb_create_download(peer.url(path).c_str(), Target("told").c_str(), nullptr, 1);
        Status ended =
            host.waitFor(id, [](const Status& s) { return s.stat == TRB_STAT_COMPLETED || s.stat == TRB_STAT_FAILED; });
        EXPECT_EQ(ended.stat, path == std::string("/f") ? TRB_STAT_COMPLETED : TRB_STAT_FAILED);
        EXPECT_EQ(peer.requestsTo(path).size(), asked + (path == std::string("/f") ? 1 : 3));
        EXPECT_EQ(trb_delete_download(id), 0);
    }
}

TEST(TrabexManager, StopOfAWaitingTaskAndStartOfACompletedOne) {
    HttpPeer peer;
    TrabexHost host;
    peer.route("/hold", peer.serveFile("0123456789", FileOptions{.pauseAfter = 0}));
    peer.route("/f", peer.serveFile("abc"));
    std::vector<uint32_t> running;
    for (int i = 0; i < 10; ++i) {
        running.push_back(trb_create_download(peer.url("/hold").c_str(), Target("h").c_str(), nullptr, 1));
    }
    uint32_t waiting = trb_create_download(peer.url("/f").c_str(), Target("w").c_str(), nullptr, 1);
    host.waitState(waiting, TRB_STAT_WAITING);
    EXPECT_EQ(trb_stop_download(waiting), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Stopping a waiting task makes no new text: the cycles still say 5.
    EXPECT_EQ(host.history(waiting).back().stat, TRB_STAT_WAITING);
    EXPECT_TRUE(peer.requestsTo("/f").empty());

    peer.release();
    for (uint32_t id : running) {
        host.waitState(id, TRB_STAT_COMPLETED);
    }
    EXPECT_EQ(trb_start_download(waiting), 0);
    host.waitState(waiting, TRB_STAT_COMPLETED);
    EXPECT_EQ(trb_start_download(waiting), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(peer.requestsTo("/f").size(), 1u);
    EXPECT_EQ(host.history(waiting).back().stat, TRB_STAT_COMPLETED);
}

// Destroying the library stops and joins every worker before it returns;
// no callback follows; a running download keeps its temporary file.
TEST(TrabexManager, DestroyJoinsEveryWorker) {
    HttpPeer peer;
    peer.route("/hold", peer.serveFile(RandomBytes(100000, 1), FileOptions{.pauseAfter = 50000}));
    std::size_t callbacks = 0;
    {
        TrabexHost host;
        uint32_t id = trb_create_download(peer.url("/hold").c_str(), Target("held.bin").c_str(), nullptr, 1);
        uint32_t upload = trb_create_upload(peer.url("/hold").c_str(), Target("held.bin").c_str(), nullptr, 0);
        EXPECT_EQ(upload, 0u);  // no such file yet
        host.waitState(id, TRB_STAT_RUNNING);
        EXPECT_EQ(LibraryThreads(), (std::set<std::string>{"trbCron", "trbCallback", "trbDownload"}));
        trabex_destroy();
        // A destroy that waited out the peer's minute-long hold would find the
        // download complete (held.bin); one that left its worker, its thread.
        EXPECT_TRUE(LibraryThreads().empty());
        EXPECT_FALSE(fs::exists(Target("held.bin")));
        EXPECT_TRUE(fs::exists(Target("held.bin.itmp")));
        callbacks = host.callbackCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(host.callbackCount(), callbacks);

        // Uninitialised: creation refused, the rest -1.
        EXPECT_EQ(trb_create_download(peer.url("/hold").c_str(), Target("x").c_str(), nullptr, 0), 0u);
        EXPECT_EQ(trb_start_download(id), -1);
        EXPECT_EQ(trb_stop_download(id), -1);
        EXPECT_EQ(trb_delete_download(id), -1);
        EXPECT_EQ(trb_start_upload(id), -1);

        // Initialised again: ids go on.
        EXPECT_EQ(trabex_init(nullptr), 0);
        EXPECT_EQ(trabex_init(nullptr), -1);
        uint32_t next = trb_create_download(peer.url("/hold").c_str(), Target("y").c_str(), nullptr, 0);
        EXPECT_GT(next, id);
    }  // the host's destructor destroys again
    peer.release();
}

TEST(TrabexManager, WithoutCallbackStatusGoesToStderr) {
    ASSERT_EQ(trabex_init(nullptr), 0);
    uint32_t id = trb_create_download("http://127.0.0.1:1/x", Target("quiet.bin").c_str(), nullptr, 0);
    ::testing::internal::CaptureStderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    trabex_destroy();
    std::string printed = ::testing::internal::GetCapturedStderr();
    std::string expected = "ID: " + std::to_string(id) + " ,STAT: 2\n{\"id\":" + std::to_string(id) +
                           ",\"stat\":2,\"len\":0,\"cur_len\":0,\"using_time\":0,\"speed\":0,\"type\":1,\"file\":\"" +
                           Target("quiet.bin").string() + "\"}\n";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
}

TEST(TrabexManager, LibraryExportsExactlyTheTenFunctions) {
    std::string command = "nm -D --defined-only " + (lumo::test::BinDir() / "libTrabex.so").string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        std::string::size_type last = text.find_last_of(' ');
        exported.insert(text.substr(last + 1, text.find_last_not_of("\r\n") - last));
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported,
              (std::set<std::string>{"trb_create_download", "trb_create_upload", "trb_delete_download",
                                     "trb_delete_upload", "trb_start_download", "trb_start_upload", "trb_stop_download",
                                     "trb_stop_upload", "trabex_destroy", "trabex_init"}));
}

}  // namespace
}  // namespace trabex::test
