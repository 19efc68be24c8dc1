// Castrel against classroom clients that mean harm or are broken: lines it
// cannot parse, clients that hold connections, never read or trickle, and a
// settings file it cannot read. Each case is bounded in clients and bytes;
// the others go on being served.
#include <gtest/gtest.h>

#include <thread>

#include "broadcast/tests/CastrelProgram.h"
#include "platform/PipeClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using castrel::test::CastrelProgram;
using castrel::test::ClassroomClient;
using namespace std::chrono_literals;

constexpr int kClientTimeoutMs = 1000;
const std::string kJoin = "{\"req\":\"join\",\"id\":2}\n";
const std::string kJoinReply = R"({"data":{"status":0},"id":2,"rsp":200})";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A new client is accepted and answered.
bool Served(int port) {
    try {
        ClassroomClient client(port);
        client.send(kJoin);
        return client.readLine(2000) == kJoinReply;
    } catch (const std::system_error&) {
        return false;
    }
}

// Every client closed by the server within one time for all.
bool AllClosed(std::vector<std::unique_ptr<ClassroomClient>>& clients, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (auto& client : clients) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!client->waitClosed(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())))) {
            return false;
        }
    }
    return true;
}

TEST(CastrelHostile, LinesNestedTooDeepLockNobodyOutWhenDescriptorsRunOut) {
    CastrelProgram castrel;
    castrel.configure(2000, kClientTimeoutMs);
    // Few descriptors, so that the hostile clients below take them all.
    castrel.start({"prlimit", "--nofile=64"});
    const std::string nested = std::string(1001, '[') + std::string(1001, ']') + "\n";

    std::vector<std::unique_ptr<ClassroomClient>> hostile;
    for (int i = 0; i < 80; ++i) {
        hostile.push_back(std::make_unique<ClassroomClient>(castrel.port()));
        hostile.back()->trySend(nested, 1000);  // false: turned away already
    }
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            return castrel.log().find("accept failed: Too many open files; new clients are turned away") !=
                   std::string::npos;
        },
        10s))
        << castrel.log();
    // The lines that could be read are said and dropped; no reply comes.
    EXPECT_TRUE(
        lumo::test::WaitUntil([&] { return castrel.log().find("Failed to parse :[[[[") != std::string::npos; }, 10s));
    // Each hostile client is closed: turned away at once or, silent, after
    // the time-out; then a new client is served again.
    EXPECT_TRUE(AllClosed(hostile, 30s));
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return Served(castrel.port()); }, 30s)) << castrel.log();
    EXPECT_TRUE(
        lumo::test::WaitUntil([&] { return castrel.log().find("accept works again; ") != std::string::npos; }, 10s));
    const std::string log = castrel.log();
    EXPECT_EQ(Count(log, "accept failed:"), 1u) << log;
    EXPECT_NE(log.find("dropped: nothing came or went for 1000 ms"), std::string::npos) << log;
    EXPECT_FALSE(castrel.process().wait(0));
}

TEST(CastrelHostile, SilentAndTricklingClientsEndAfterTheTimeOut) {
    CastrelProgram castrel;
    castrel.configure(2000, kClientTimeoutMs);
    castrel.start();
    ClassroomClient silent(castrel.port());
    ClassroomClient trickling(castrel.port());
    ClassroomClient asking(castrel.port());
    // The trickle never ends its line; the asking client asks and reads all
    // along, for well past the time-out, until the other two are closed.
    const std::string endless = "{\"req\":\"join\",\"pad\":\"" + std::string(3000, 'p');
    bool trickleClosed = false;
    bool silentClosed = false;
    for (std::size_t i = 0; i < endless.size() && !(trickleClosed && silentClosed); ++i) {
        trickleClosed = trickleClosed || !trickling.trySend(endless.substr(i, 1), 0) || trickling.waitClosed(0);
        silentClosed = silentClosed || silent.waitClosed(0);
        if (i % 10 == 0) {
            asking.send(kJoin);
            ASSERT_EQ(asking.readLine(10000), kJoinReply) << i;
        }
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(trickleClosed);
    EXPECT_TRUE(silentClosed);
    const std::string log = castrel.log();
    EXPECT_NE(log.find("dropped: a request line unfinished for 1000 ms"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped: nothing came or went for 1000 ms"), std::string::npos) << log;
}

TEST(CastrelHostile, ClientsThatAskAndNeverReadAreCutOffAndOneAnswerIsBounded) {
    CastrelProgram castrel;
    castrel.start();
    castrel::test::LessonFolder lesson;
    lesson.write("info.json", castrel::test::kLessonInfo);
    auto watcher = castrel.connect();
    castrel.command("start-" + lesson.path());
    ASSERT_TRUE(watcher->readLine(10000));
    constexpr int kCaptions = 60;
    const std::string caption(9000, 'c');
    for (int i = 0; i < kCaptions; ++i) {
        castrel.command("text-" + caption + "-" + std::to_string(i));
        ASSERT_TRUE(watcher->readLine(10000)) << i;
    }

    // All the captions at once: the answer stops short of them and ends as
    // any answer ends, with its last caption again.
    const std::string all = "{\"req\":\"mscText\",\"id\":3,\"data\":{\"fromIndex\":0,\"toIndex\":2000000000}}\n";
    watcher->send(all);
    std::vector<std::string> replies;
    for (int i = 0; i <= kCaptions + 1; ++i) {
        auto reply = watcher->readLine(10000);
        ASSERT_TRUE(reply) << i;
        replies.push_back(*reply);
        if (replies.size() >= 2 && replies[replies.size() - 1] == replies[replies.size() - 2]) {
            break;
        }
    }
    EXPECT_GT(replies.size(), 2u);
    EXPECT_LT(replies.size(), static_cast<std::size_t>(kCaptions) + 1);
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] { return castrel.log().find("mscText 0 to 2000000000 cut before caption ") != std::string::npos; }, 10s));

    // Ten clients ask for all of them again and again and read nothing.
    std::string flood;
    while (flood.size() < 200 * 1024) {
        flood += all;
    }
    std::vector<std::unique_ptr<ClassroomClient>> greedy;
    for (int i = 0; i < 10; ++i) {
        greedy.push_back(std::make_unique<ClassroomClient>(castrel.port()));
    }
    for (auto& client : greedy) {
        client->trySend(flood, 1000);  // false: cut off while it sent
    }
    EXPECT_TRUE(AllClosed(greedy, 30s));
    EXPECT_LT(castrel.residentKib(), 100 * 1024);
    EXPECT_NE(castrel.log().find("bytes wait for it and it does not read"), std::string::npos);
    // The watcher, reading, is told and answered as before.
    castrel.command("text-after-1");
    const auto notice = watcher->readLine(10000);
    EXPECT_TRUE(notice && notice->find(R"("text":"after")") != std::string::npos);
    watcher->send("{\"req\":\"paragraph\",\"id\":9}\n");
    EXPECT_EQ(watcher->readLine(10000), R"({"data":{"status":1},"id":9,"rsp":200})");
}

TEST(CastrelHostile, ALineTrickledInPiecesIsLookedAtOnce) {
    CastrelProgram castrel;
    castrel.start();
    // Ten clients each send most of a line that is JSON as far as it goes
    // (its 39,000 numbers are 39,000 values to a parser), then trickle the
    // rest in small pieces, each its own receive and each leaving the line
    // unfinished.
    constexpr int kClients = 10;
    std::string line = "{\"req\":\"join\",\"id\":2,\"pad\":[";
    for (int i = 0; i < 39000; ++i) {
        line += "1,";
    }
    line += "1]}\n";
    constexpr std::size_t kTrickled = 8000;
    constexpr std::size_t kPiece = 40;
    std::vector<std::unique_ptr<ClassroomClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<ClassroomClient>(castrel.port()));
    }
    const auto before = castrel.cpuTime();
    for (auto& client : clients) {
        client->send(std::string_view(line).substr(0, line.size() - kTrickled));
    }
    for (std::size_t at = line.size() - kTrickled; at < line.size(); at += kPiece) {
        std::this_thread::sleep_for(5ms);
        for (auto& client : clients) {
            client->send(std::string_view(line).substr(at, kPiece));
        }
    }
    for (auto& client : clients) {
        EXPECT_EQ(client->readLine(30000), kJoinReply);
    }
    // Each byte looked at once, the 2,000 pieces cost what their receives
    // cost (a small part of a second); with the 70 KB before them parsed
    // again at every piece, they cost seconds. The bound is far from either.
    EXPECT_LT((castrel.cpuTime() - before).count(), 1500);
}

TEST(CastrelHostile, ASettingsFileNestedTooDeepIsSaidAndTheDefaultsHold) {
    CastrelProgram castrel;
    castrel.writeSettings("{\"CASTREL_CONFIG\":" + std::string(2000, '[') + std::string(2000, ']') + "}");
    const auto process = castrel.launch();
    // It runs on: its pipe takes a writer.
    EXPECT_TRUE(lumo::test::WaitUntil(
        [] {
            try {
                platform::PipeClient pipe("Castrel.pipe", 1000, platform::PipeMode::Message);
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        },
        20s))
        << castrel.output();
    EXPECT_NE(castrel.log().find("Failed to parse file:" + (castrel.folder() / "Velmaro.json").string() + " err: "),
              std::string::npos)
        << castrel.log();
    EXPECT_FALSE(process->wait(0));
}

}  // namespace
