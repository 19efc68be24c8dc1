// The client from outside: the host program zelk_host, which uses only the
// exported classes, against the message-queue server stand-in.
#include <gtest/gtest.h>

#include <boost/algorithm/hex.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mqclient/engine/ZLReplyMsgGuard.h"
#include "mqclient/tests/ZelkHostProcess.h"
#include "tests/peers/MqClientConfig.h"
#include "tests/peers/MqServerPeer.h"

namespace ZELK {
namespace {

using namespace std::chrono_literals;
using lumo::test::MqServerPeer;
using test::ZelkHostProcess;
using Clock = std::chrono::steady_clock;

Json::Value command(const std::string& name, std::initializer_list<std::pair<const char*, Json::Value>> fields = {}) {
    Json::Value value;
    value["cmd"] = name;
    for (const auto& [key, field] : fields) {
        value[key] = field;
    }
    return value;
}

// A frame the peer received, of a type (and, for topic requests, about a topic).
lumo::test::JsonEventChild::Predicate frameOf(int type, const std::string& bodyTopic = "") {
    return [=](const Json::Value& event) {
        return event["event"] == "frame" && event["type"] == type &&
               (bodyTopic.empty() || event["fields"]["topic"] == bodyTopic);
    };
}

bool isEvent(const Json::Value& event, const char* name) { return event["event"] == name; }

long long millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// init, login and the login's acceptance.
void logIn(ZelkHostProcess& host) {
    ASSERT_EQ(host.call("init")["result"], 0);
    ASSERT_EQ(host.call("login")["result"], 0);
    ASSERT_FALSE(host.waitEvent("onConnect", 30s).isNull());
}

TEST(ZelkClientTest, LoginSubscribeReadAcknowledgeAndPublish) {
    MqServerPeer peer;
    ZelkHostProcess host(lumo::test::writeClientConfig());
    EXPECT_EQ(host.call("status")["result"], 0);
    ASSERT_EQ(host.call("init")["result"], 0);
    ASSERT_EQ(host.call("login")["result"], 0);

    const Json::Value login = peer.waitEvent(frameOf(1));
    EXPECT_EQ(login["topic"], "T000");
    EXPECT_EQ(login["fields"]["userName"], "teacher");
    EXPECT_EQ(login["fields"]["password"], "s3cret");
    EXPECT_EQ(login["fields"]["clientId"], "lumo-client");
    EXPECT_EQ(login["fields"]["msgHead"]["sourceId"], "lumo-client");

    const Json::Value first = host.waitEvent(
        [](const Json::Value& event) { return isEvent(event, "onConnect") || isEvent(event, "onServerInfo"); });
    EXPECT_EQ(first["event"], "onConnect");
    EXPECT_EQ(first["clientId"], "lumo-client");
    const Json::Value info = host.waitEvent("onServerInfo");
    EXPECT_EQ(info["addr"], "127.0.0.1");
    EXPECT_EQ(info["port"], peer.port());
    EXPECT_EQ(host.call("status")["result"], 2);

    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", true}}))["result"], 0);
    const Json::Value subscribe = peer.waitEvent(frameOf(3, "news"));
    EXPECT_EQ(subscribe["topic"], "T000");
    EXPECT_EQ(subscribe["reply"], 1);
    EXPECT_EQ(subscribe["qos"], 1);
    EXPECT_EQ(host.waitEvent("onSubscribe")["topic"], "news");

    // A delivered frame that asks for an answer is read and acknowledged.
    peer.command(command("publish", {{"topic", "news"}, {"type", 150}, {"body", "第一课"}, {"reply", 1}}));
    const Json::Value read = host.waitEvent("onRead");
    EXPECT_EQ(read["body"], "第一课");
    EXPECT_EQ(read["reply"], 1);
    const Json::Value ack = peer.waitEvent(frameOf(1000));
    EXPECT_EQ(ack["id"], read["id"]);
    EXPECT_EQ(ack["topic"], "news");
    EXPECT_EQ(ack["reply"], 0);
    EXPECT_EQ(ack["fields"]["msgHead"]["msgType"], "150");
    EXPECT_EQ(ack["fields"]["result"], "1");
    EXPECT_EQ(ack["fields"]["desc"], "回复");

    // A host's publish travels with reply 0; the host's own message keeps 1.
    const Json::Value sent =
        host.call(command("publish", {{"topic", "notes"}, {"type", 200}, {"body", "板书"}, {"reply", 1}}));
    EXPECT_EQ(sent["result"], 0);
    EXPECT_EQ(sent["replyAfter"], 1);
    const Json::Value published = peer.waitEvent(frameOf(200));
    EXPECT_EQ(published["id"], sent["id"]);
    EXPECT_EQ(published["reply"], 0);
    EXPECT_EQ(published["text"], "板书");
}

TEST(ZelkClientTest, LoginAnswerInPieces) {
    MqServerPeer peer({"--split", "7", "--split-pause-ms", "20"});
    ZelkHostProcess host(lumo::test::writeClientConfig());
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", false}}))["result"], 0);
    EXPECT_EQ(host.waitEvent("onSubscribe")["topic"], "news");
    EXPECT_TRUE(host.collect([](const Json::Value& event) { return isEvent(event, "onConnectFailure"); }, 1s).empty());
}

TEST(ZelkClientTest, FramesBehindTheLoginAnswerAreDelivered) {
    MqServerPeer peer({"--withhold", "1"});
    ZelkHostProcess host(lumo::test::writeClientConfig());
    ASSERT_EQ(host.call("init")["result"], 0);
    ASSERT_EQ(host.call("login")["result"], 0);
    ASSERT_FALSE(peer.waitEvent("withheld").isNull());
    Json::Value behind(Json::arrayValue);
    behind[0]["topic"] = "news";
    behind[0]["body"] = "紧随其后";
    peer.command(command("login_answer", {{"then", behind}}));
    ASSERT_FALSE(host.waitEvent("onConnect").isNull());
    const Json::Value read = host.waitEvent("onRead");
    EXPECT_EQ(read["topic"], "news");
    EXPECT_EQ(read["body"], "紧随其后");
}

TEST(ZelkClientTest, WithheldSubscribeIsResentUntilTheLimit) {
    MqServerPeer peer({"--withhold", "3"});
    ZelkHostProcess host(lumo::test::writeClientConfig(0));
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", true}}))["result"], 0);

    // Every copy until none comes for well over a pass.
    std::vector<Json::Value> frames;
    std::vector<Clock::time_point> times;
    for (Json::Value frame = peer.waitEvent(frameOf(3, "news")); !frame.isNull();
         frame = peer.waitEvent(frameOf(3, "news"), 7s)) {
        frames.push_back(frame);
        times.push_back(Clock::now());
    }
    ASSERT_EQ(frames.size(), 1u + ZLReplyMsgGuard::kMaxResends);
    for (size_t i = 1; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i]["id"], frames[0]["id"]);
        EXPECT_EQ(frames[i]["body_hex"], frames[0]["body_hex"]);
        const long long gap = millisBetween(times[i - 1], times[i]);
        EXPECT_GE(gap, i == 1 ? 1500 : 1000);
    }
    // The host was asked before every re-send, and once more before the
    // request was given up.
    const auto failures = host.collect(
        [&](const Json::Value& event) {
            return isEvent(event, "onGetReplyMsgFailure") && event["id"] == frames[0]["id"];
        },
        1s);
    EXPECT_EQ(failures.size(), 1u + ZLReplyMsgGuard::kMaxResends);
}

TEST(ZelkClientTest, HostGivesUpAWaitingRequest) {
    MqServerPeer peer({"--withhold", "3"});
    ZelkHostProcess host(lumo::test::writeClientConfig(0), {"--give-up-after", "2"});
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", false}}))["result"], 0);
    const auto frames = peer.collect(frameOf(3, "news"), 11s);
    EXPECT_EQ(frames.size(), 2u);
    const auto failures =
        host.collect([](const Json::Value& event) { return isEvent(event, "onGetReplyMsgFailure"); }, 1s);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_FALSE(failures[0]["giveUp"].asBool());
    EXPECT_TRUE(failures[1]["giveUp"].asBool());
}

TEST(ZelkClientTest, ReconnectsToTheServersNewPortAndSubscribesAgain) {
    auto peer = std::make_unique<MqServerPeer>();
    ZelkHostProcess host(lumo::test::writeClientConfig());
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", true}}))["result"], 0);
    ASSERT_FALSE(host.waitEvent("onSubscribe").isNull());

    const int oldPort = peer->port();
    peer->kill();
    peer.reset();
    const Json::Value broken = host.waitEvent("onConnectBroken");
    EXPECT_EQ(broken["code"], 2);
    EXPECT_EQ(broken["text"], "网络异常");
    EXPECT_EQ(host.call("status")["result"], 0);

    peer = std::make_unique<MqServerPeer>();
    ASSERT_NE(peer->port(), oldPort);
    const Json::Value login = peer->waitEvent(frameOf(1), 30s);
    ASSERT_FALSE(login.isNull());
    // The remembered topic is subscribed again before the host hears of the
    // login, so before the service topic, which follows the notice.
    const Json::Value again =
        peer->waitEvent([](const Json::Value& event) { return event["event"] == "frame" && event["type"] == 3; });
    EXPECT_EQ(again["fields"]["topic"], "news");
    EXPECT_EQ(again["qos"], 1);
    EXPECT_EQ(again["conn"], login["conn"]);
    EXPECT_EQ(peer->waitEvent(frameOf(3))["fields"]["topic"], "SERVICE_PM_TOPIC");
    ASSERT_FALSE(host.waitEvent("onConnect").isNull());
    const int newPort = peer->port();
    EXPECT_FALSE(host.waitEvent([&](const Json::Value& event) {
                         return isEvent(event, "onServerInfo") && event["port"] == newPort;
                     })
                     .isNull());
    EXPECT_EQ(host.waitEvent("onSubscribe")["topic"], "news");
}

struct RefusingPeer {
    const char* name;
    std::vector<std::string> options;
    int code;
};
void PrintTo(const RefusingPeer& peer, std::ostream* out) { *out << peer.name; }

class ZelkRefusedLoginTest : public ::testing::TestWithParam<RefusingPeer> {};

TEST_P(ZelkRefusedLoginTest, AttemptsAndThreadsStayBounded) {
    MqServerPeer peer(GetParam().options);
    ZelkHostProcess host(lumo::test::writeClientConfig());
    ASSERT_EQ(host.call("init")["result"], 0);
    const int threadsBefore = host.threadCount();
    ASSERT_EQ(host.call("login")["result"], 0);

    // Ten seconds: attempts back off from 250 ms up to 5 s, so at most about
    // eight connections; without back-off, or with two reconnects per refused
    // attempt, there would be hundreds.
    int connections = 0;
    int mostThreads = 0;
    for (int sample = 0; sample < 20; ++sample) {
        connections += static_cast<int>(
            peer.collect([](const Json::Value& event) { return isEvent(event, "connected"); }, 500ms).size());
        mostThreads = std::max(mostThreads, host.threadCount());
    }
    EXPECT_GE(connections, 3);
    EXPECT_LE(connections, 10);
    EXPECT_LE(mostThreads, threadsBefore + 1);

    // One notice for every attempt, with the refusal's own code.
    const auto failures =
        host.collect([](const Json::Value& event) { return isEvent(event, "onConnectFailure"); }, 500ms);
    EXPECT_GE(static_cast<int>(failures.size()), connections - 1);
    EXPECT_LE(static_cast<int>(failures.size()), connections);
    for (const auto& failure : failures) {
        EXPECT_EQ(failure["code"], GetParam().code);
    }
    EXPECT_TRUE(host.collect([](const Json::Value& event) { return isEvent(event, "onConnect"); }, 1s).empty());
}

INSTANTIATE_TEST_SUITE_P(Peers, ZelkRefusedLoginTest,
                         ::testing::Values(RefusingPeer{"WrongPassword", {"--login-result", "14"}, 14},
                                           RefusingPeer{"ClosedUnanswered", {"--close-on-login"}, 2}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ZelkClientTest, LogoutEndsTheSessionWithoutReconnect) {
    MqServerPeer peer;
    ZelkHostProcess host(lumo::test::writeClientConfig());
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", false}}))["result"], 0);
    ASSERT_FALSE(host.waitEvent("onSubscribe").isNull());

    EXPECT_EQ(host.call("logout")["result"], 0);
    EXPECT_FALSE(peer.waitEvent(frameOf(2)).isNull());
    EXPECT_EQ(host.waitEvent("onDisconnect")["clientId"], "lumo-client");
    EXPECT_FALSE(peer.waitEvent("closed").isNull());
    EXPECT_TRUE(
        peer.collect([](const Json::Value& event) { return isEvent(event, "connected") && event["conn"] != 1; }, 3s)
            .empty());
    EXPECT_TRUE(host.collect([](const Json::Value& event) { return isEvent(event, "onConnectBroken"); }, 1s).empty());

    // Nothing goes out while logged out.
    EXPECT_EQ(host.call("status")["result"], 0);
    EXPECT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", false}}))["result"], 21);
    EXPECT_EQ(host.call(command("publish", {{"topic", "news"}, {"body", "x"}}))["result"], 21);
    EXPECT_EQ(host.call(command("appExit", {{"code", 0}}))["result"], false);
    EXPECT_EQ(host.call("logout")["result"], 21);

    const auto started = Clock::now();
    EXPECT_EQ(host.call("fini")["result"], 0);
    EXPECT_LT(millisBetween(started, Clock::now()), 30000);
}

TEST(ZelkClientTest, LargePublishesArriveWholeAndInOrder) {
    MqServerPeer peer;
    ZelkHostProcess host(lumo::test::writeClientConfig(0));
    logIn(host);
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i) {
        const std::string body = std::to_string(i) + ":" + std::string(64 * 1024, static_cast<char>('a' + i % 26));
        ASSERT_EQ(host.call(command("publish", {{"topic", "big"}, {"body", body}}))["result"], 0);
    }
    for (int i = 0; i < kCount; ++i) {
        const Json::Value frame = peer.waitEvent(frameOf(150));
        ASSERT_FALSE(frame.isNull()) << i;
        EXPECT_EQ(frame["text"].asString().substr(0, std::to_string(i).size() + 1), std::to_string(i) + ":");
        EXPECT_EQ(frame["text"].asString().size(), std::to_string(i).size() + 1 + 64 * 1024);
    }
    EXPECT_TRUE(peer.collect([](const Json::Value& event) { return isEvent(event, "bad"); }, 1s).empty());
}

// A damaged length field costs its own frame only: the frames behind it
// reach the host, which can read how many bytes were dropped.
TEST(ZelkClientTest, ADamagedLengthLosesOnlyItsFrame) {
    struct Case {
        const char* name;
        std::string lengthField;
    } cases[] = {{"a sound header claiming 999999 bytes", "000f423f"}, {"damaged digits", "4fE83zz+"}};
    MqServerPeer peer;
    ZelkHostProcess host(lumo::test::writeClientConfig(0));
    logIn(host);
    ASSERT_EQ(host.call(command("subscribe", {{"topic", "news"}, {"flag", false}}))["result"], 0);
    ASSERT_FALSE(host.waitEvent("onSubscribe").isNull());
    long long dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad =
            zelk_requestMsg(150, "news", "lost", 0, 0, "0101").toString().replace(6, 8, c.lengthField);
        std::string bytes = bad;
        constexpr int kFrames = 40;
        for (int i = 0; i < kFrames; ++i) {
            bytes +=
                zelk_requestMsg(150, "news", std::string(c.name) + " " + std::to_string(i), 0, 0, "0101").toString();
        }
        peer.command(command("send", {{"hex", boost::algorithm::hex_lower(bytes)}}));
        for (int i = 0; i < kFrames; ++i) {
            const Json::Value read = host.waitEvent("onRead");
            ASSERT_FALSE(read.isNull()) << i;
            EXPECT_EQ(read["body"], std::string(c.name) + " " + std::to_string(i));
        }
        dropped += static_cast<long long>(bad.size());
        EXPECT_EQ(host.call("status")["discarded"].asInt64(), dropped);
    }
}

struct AppExitCase {
    const char* name;
    int exitCode;
    bool ends;
};
void PrintTo(const AppExitCase& c, std::ostream* out) { *out << c.name; }

class ZelkAppExitTest : public ::testing::TestWithParam<AppExitCase> {};

// With appExit 2 a client acts on an app-exit message with exit code 0 only;
// the default onAppExit ends the process with status 0.
TEST_P(ZelkAppExitTest, OneHostEndsAnother) {
    MqServerPeer peer;
    const std::string config = lumo::test::writeClientConfig(2);
    ZelkHostProcess target(config, {"--exit-on-app-exit"});
    ZelkHostProcess sender(config);
    logIn(target);
    logIn(sender);
    // Both have subscribed the service topic and been answered.
    for (int answered = 0; answered < 2; ++answered) {
        ASSERT_FALSE(
            peer.waitEvent([](const Json::Value& event) { return isEvent(event, "answered") && event["kind"] == 1003; })
                .isNull());
    }
    EXPECT_EQ(sender.call(command("appExit", {{"code", GetParam().exitCode}}))["result"], true);
    const Json::Value posted = peer.waitEvent(frameOf(100));
    EXPECT_EQ(posted["topic"], "SERVICE_PM_TOPIC");
    EXPECT_EQ(posted["fields"]["data"], "{\"exitCode\":" + std::to_string(GetParam().exitCode) + "}");
    if (GetParam().ends) {
        EXPECT_EQ(target.waitEvent("onAppExit")["exitCode"], 0);
        EXPECT_EQ(target.process().wait(10000), 0);
    } else {
        EXPECT_TRUE(target.collect([](const Json::Value& event) { return isEvent(event, "onAppExit"); }, 3s).empty());
        EXPECT_EQ(target.call("status")["result"], 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ZelkAppExitTest,
                         ::testing::Values(AppExitCase{"ExitCodeZero", 0, true}, AppExitCase{"ExitCodeTen", 10, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ZELK
