// Downloads from a server that answers wrongly, without end or too slowly:
// each ends failed, with a text that says why, and never as a completed file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"
#include "transfer/tests/TrabexHost.h"

namespace trabex::test {
namespace {

namespace fs = std::filesystem;
using lumo::test::FileOptions;
using lumo::test::HttpPeer;
using Socket = Poco::Net::StreamSocket;
using namespace std::chrono_literals;

// Limits short enough for a test; a too-slow server shows within a second.
constexpr const char* kShortLimits = R"({"lowSpeedTime":1,"maxBodySize":1048576})";

void send(Socket& socket, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        sent += static_cast<std::size_t>(socket.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent)));
    }
}

// Sends `piece` every `pause` until the client goes away (or a minute passed).
void dribble(Socket& socket, const std::string& piece, std::chrono::milliseconds pause) {
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
        send(socket, piece);
        std::this_thread::sleep_for(pause);
    }
}

// Sends `piece` as fast as the client takes it, `times` times, then waits
// for the client to go away.
void flood(Socket& socket, const std::string& piece, int times) {
    for (int i = 0; i < times; ++i) {
        send(socket, piece);
    }
    socket.setReceiveTimeout(Poco::Timespan(60, 0));
    char byte;
    while (socket.receiveBytes(&byte, 1) > 0) {
    }
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

TEST(TrabexHostileServer, EveryBadAnswerEndsFailed) {
    const std::string data = RandomBytes(1000000, 5);
    FileOptions unsolicited;
    unsolicited.unsolicitedRangeFrom = 500000;
    auto raw = [](std::function<void(Socket&)> write) { return [write](HttpPeer&) { return HttpPeer::raw(write); }; };
    struct Case {
        const char* name;
        std::function<HttpPeer::Handler(HttpPeer&)> answer;
        const char* msg;
        std::size_t requests;  // three for an answer that may be better next time, one for a broken limit
    } cases[] = {
        {"negative Content-Length",
         raw([](Socket& s) { send(s, kOk + "Content-Length: -5\r\n\r\n" + std::string(1000, 'n')); }),
         "Exception: Invalid Content-Length.", 3},
        {"malformed chunk size", raw([](Socket& s) {
             send(s, kOk + "Transfer-Encoding: chunked\r\n\r\n400\r\n" + std::string(1024, 'c') + "\r\nzz\r\n" +
                         std::string(100, 'd'));
         }),
         "Exception: Malformed chunked body: bad chunk size.", 3},
        {"a part that was not asked for", [&](HttpPeer& peer) { return peer.serveFile(data, unsolicited); },
         "Exception: Partial content that was not asked for.", 3},
        {"a body without end", raw([](Socket& s) {
             send(s, kOk + "\r\n");
             flood(s, std::string(65536, 'e'), 4096);
         }),
         "Exception: Body longer than 1048576 bytes.", 1},
        {"a trickled body", raw([](Socket& s) {
             send(s, kOk + "Content-Length: 100000\r\n\r\n");
             dribble(s, "t", 200ms);
         }),
         "Exception: Transfer slower than 250 bytes/s for 1 s.", 1},
        {"a trickled head", raw([](Socket& s) {
             send(s, kOk + "X-Slow: ");
             dribble(s, "h", 200ms);
         }),
         "Exception: No response head within 1 s.", 1},
        {"100 Continue without end", raw([](Socket& s) { flood(s, kContinue, 100000); }),
         "Exception: Response head longer than 65536 bytes.", 1},
        {"100 Continue slowly without end", raw([](Socket& s) { dribble(s, kContinue, 100ms); }),
         "Exception: No response head within 1 s.", 1},
        {"a coding the client cannot undo before chunked",
         raw([](Socket& s) { send(s, kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"); }),
         "Exception: Unsupported Transfer-Encoding.", 3},
        {"a coding in a second Transfer-Encoding field", raw([](Socket& s) {
             send(s, kOk + "Transfer-Encoding: chunked\r\nTransfer-Encoding: br\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
         }),
         "Exception: Unsupported Transfer-Encoding.", 3},
        {"two different lengths",
         raw([](Socket& s) { send(s, kOk + "Content-Length: 5\r\nContent-Length: 11\r\n\r\nhello world"); }),
         "Exception: Conflicting Content-Length.", 3},
    };
    TrabexHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer;  // its own, so that what it still sends ends with it
        peer.route("/f", c.answer(peer));
        fs::path target = lumo::test::TestRoot() / (std::to_string(&c - cases) + ".bin");
        uint32_t id = trb_create_download(peer.url("/f").c_str(), target.c_str(), kShortLimits, 1);
        Status failed = host.waitState(id, TRB_STAT_FAILED, std::chrono::seconds(15));
        EXPECT_EQ(failed.string("msg"), c.msg);
        EXPECT_EQ(peer.requestsTo("/f").size(), c.requests);
        for (const Status& status : host.history(id)) {
            EXPECT_NE(status.stat, TRB_STAT_COMPLETED);
        }
        EXPECT_EQ(fs::file_size(target), 0u);
        // None of these servers serves ranges: the part fetched cannot be
        // resumed and is not left lying on the disk.
        EXPECT_FALSE(fs::exists(target.string() + ".itmp"));
        EXPECT_EQ(trb_delete_download(id), 0);
    }
}

// A limit given with a wrong value fails the task before anything is asked.
TEST(TrabexHostileServer, ALimitOfTheWrongKindFailsTheTask) {
    HttpPeer peer;
    peer.route("/f", peer.serveFile("abc"));
    TrabexHost host;
    uint32_t id = trb_create_download(peer.url("/f").c_str(), (lumo::test::TestRoot() / "f.bin").c_str(),
                                      R"({"lowSpeedTime":0})", 1);
    EXPECT_EQ(host.waitState(id, TRB_STAT_FAILED).string("msg"),
              "Invalid argument: Download parameter lowSpeedTime must be an integer of at least 1");
    EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
}  // namespace trabex::test
