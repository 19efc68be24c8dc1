// The streaming recognition client and the access-token client against real
// peers: speech_engine_peer.py as the gRPC engine, HTTP peers as the center's
// authorisation service and the local engine's status service.
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/app/ModulePath.h"
#include "platform/window/MessageQueue.h"
#include "service/events/EventArgs.h"
#include "service/speech/AccessTokenClient.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/GrpcAPIClient.h"
#include "tests/peers/SpeechEnginePeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::CheckUsableRoute;
using lumo::test::HttpPeer;
using lumo::test::LogCapture;
using lumo::test::SpeechEnginePeer;
using lumo::test::TokenAuthority;
using lumo::test::WaitUntil;

constexpr const char* kKey = "Test4Key8Signing";

// The thread a client posts to, recording what arrives.
class TargetThread {
public:
    TargetThread() {
        std::promise<platform::ThreadId> id;
        _thread = std::thread([this, &id] {
            platform::MessageQueue& queue = platform::MessageQueue::current();
            id.set_value(queue.threadId());
            platform::Message message;
            while (queue.getMessage(message)) {
                auto* record = platform::PayloadOf<RecognizerResultEventArgs>(message.wParam);
                std::lock_guard lock(_mutex);
                if (message.id == CaptionForwarding::kResultText && record) _texts.push_back(record->GetResult());
                if (message.id == CaptionForwarding::kTokenStarted && record) _tokens.push_back(record->GetResult());
                if (message.id == CaptionForwarding::kTokenEnded) ++_ended;
                message = {};
            }
        });
        _id = id.get_future().get();
    }
    ~TargetThread() {
        platform::MessageQueue::postToThread(_id, platform::WM_QUIT, 0, 0);
        _thread.join();
    }
    platform::ThreadId id() const { return _id; }
    std::vector<std::string> texts() const {
        std::lock_guard lock(_mutex);
        return _texts;
    }
    std::vector<std::string> tokens() const {
        std::lock_guard lock(_mutex);
        return _tokens;
    }
    int ended() const {
        std::lock_guard lock(_mutex);
        return _ended;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _texts;
    std::vector<std::string> _tokens;
    int _ended = 0;
    platform::ThreadId _id = 0;
    std::thread _thread;
};

class StreamingClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumo::app::OverrideModulePath((lumo::test::TestRoot() / "Velmaro").string());
        std::ofstream(lumo::test::TestRoot() / "Velmaro.json")
            << R"({"VELMARO_CONFIG":{"CenterAuthorKey":")" << kKey << R"("}})";
    }
    void TearDown() override {
        AccessTokenClient::Stop();
        lumo::app::OverrideModulePath("");
    }

    std::unique_ptr<GrpcAPIClient> Connect(int kind = 2) {
        auto client = std::make_unique<GrpcAPIClient>(GrpcAPIClient::MakeChannel(engine.target()), kind);
        EXPECT_TRUE(client->IsConnected());
        return client;
    }

    // Writes `bytes` of non-zero audio in pieces of `piece`.
    static void Feed(GrpcAPIClient& client, int bytes, int piece) {
        const std::vector<std::uint8_t> audio(static_cast<std::size_t>(piece), 0x5a);
        for (int sent = 0; sent < bytes; sent += piece) client.WriteAudio(audio.data(), std::min(piece, bytes - sent));
    }

    SpeechEnginePeer engine;
    TargetThread target;
};

TEST_F(StreamingClientTest, EveryRequestCarriesTheClientAndTheLanguageOfItsCode) {
    struct Case {
        int kind;
        int code;
        const char* language;
        const char* translation;
    } const cases[] = {
        {0, 0, "cn", ""},  {0, 1, "cn", "en"}, {0, 2, "cn", ""},   {0, 3, "en", ""},   {0, 4, "en", "cn"},
        {0, 5, "cn", ""},  {0, 6, "cn", ""},   {0, 7, "cn", ""},   {0, 8, "ru", ""},   {0, 9, "cn", ""},
        {0, 10, "ru", ""}, {2, 5, "cnen", ""}, {2, 6, "cnen", ""}, {2, 7, "cnen", ""}, {2, 9, "cn", ""},
        {2, 10, "ru", ""}, {2, 1, "cn", "en"},
    };
    int stream = 0;
    for (const Case& c : cases) {
        auto client = Connect(c.kind);
        client->Start(target.id(), c.code, "12,34");
        ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
        ++stream;
        client->shutdown();
        const auto requests = engine.streamRequests(stream);
        ASSERT_EQ(requests.size(), 1u) << c.kind << "/" << c.code;
        const Json::Value& last = requests.back();
        EXPECT_EQ(last["language"], c.language) << c.kind << "/" << c.code;
        EXPECT_EQ(last["trans_language"], c.translation) << c.kind << "/" << c.code;
        EXPECT_EQ(last["hot_word_id"], "34");
        EXPECT_EQ(last["format"], "pcm");
        EXPECT_EQ(last["sample_rate"], "");
        EXPECT_EQ(last["appid"], "lumo-web-client");
        EXPECT_EQ(last["version"], "1.1.2.6");
        EXPECT_EQ(last["requestid"], "test");
        EXPECT_EQ(last["uid"], "");
        EXPECT_TRUE(last["is_final"].asBool());
        EXPECT_EQ(last["bytes"], 1280);
        EXPECT_TRUE(last["zero"].asBool());
    }
}

TEST_F(StreamingClientTest, AudioGoesInWholeFramesAndTheStreamClosesWithZeros) {
    auto client = Connect();
    // Bytes queued before the start go out first.
    Feed(*client, 700, 700);
    client->Start(target.id(), 2, "");
    ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
    // The capture's pace: a 1000-byte piece every 30 ms for about a second.
    for (int i = 0; i < 35; ++i) {
        Feed(*client, 1000, 1000);
        std::this_thread::sleep_for(30ms);
    }
    const int total = 700 + 35 * 1000;
    // The remainder, shorter than a frame, goes out once no more comes.
    std::vector<Json::Value> requests;
    int seen = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Json::Value r = engine.child().waitEvent("request", 200ms);
            if (!r.isNull()) {
                requests.push_back(r);
                seen += r["bytes"].asInt();
            }
            return seen == total;
        },
        20s, 0ms));
    client->shutdown();
    const auto rest = engine.streamRequests(1);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_TRUE(rest[0]["is_final"].asBool());
    EXPECT_EQ(rest[0]["bytes"], 1280);
    EXPECT_TRUE(rest[0]["zero"].asBool());
    for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["bytes"], 1280) << "request " << i;
        EXPECT_FALSE(requests[i]["is_final"].asBool());
    }
    EXPECT_EQ(requests.back()["bytes"], total % 1280);
    EXPECT_EQ(target.ended(), 0);
}

TEST_F(StreamingClientTest, AcceptedResultsArePostedAndOthersOnlyLogged) {
    LogCapture log;
    auto client = Connect();
    client->Start(target.id(), 2, "");
    ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
    engine.reply("你好", "000000", "0", "trace-7");
    engine.reply("partial", "000000", "1", "trace-7");
    engine.reply("refused", "100002", "0", "trace-7");
    engine.reply("世界", "000000", "0", "trace-7");
    ASSERT_TRUE(WaitUntil([&] { return target.texts().size() >= 2; }, 10s));
    client->shutdown();
    EXPECT_EQ(target.texts(), (std::vector<std::string>{"你好", "世界"}));
    const std::string text = log.text();
    EXPECT_NE(text.find("trace-7Server resopnse -------100002"), std::string::npos) << text;
    EXPECT_EQ(text.find("traceid:trace-7"), text.rfind("traceid:trace-7")) << "the trace id once per stream";
    EXPECT_NE(text.find("ReceiveThread  end by Client Close---------"), std::string::npos);
    EXPECT_EQ(target.ended(), 0);
}

TEST_F(StreamingClientTest, AStreamTheEngineEndsIsReportedOnce) {
    struct Case {
        const char* what;
        Json::Value command;
        const char* line;
    };
    Json::Value close, fail, invalid;
    close["cmd"] = "close";
    fail["cmd"] = "fail";
    fail["code"] = 14;
    fail["details"] = "engine gone";
    invalid["cmd"] = "reply-invalid-utf8";
    const Case cases[] = {
        {"early OK close", close, "ReceiveThread  end by Server close---------"},
        {"error status", fail, "engine gone"},
        {"a result that is not UTF-8", invalid, "ReceiveThread  end by "},
    };
    int stream = 0;
    for (const Case& c : cases) {
        LogCapture log;
        auto client = Connect();
        client->Start(target.id(), 2, "");
        ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
        ++stream;
        const int endedBefore = target.ended();
        Feed(*client, 12800, 1280);
        engine.command(c.command);
        ASSERT_TRUE(WaitUntil([&] { return target.ended() == endedBefore + 1; }, 10s)) << c.what;
        EXPECT_FALSE(client->IsConnected()) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what << "\n" << log.text();
        client->shutdown();
        EXPECT_FALSE(engine.streamEnd(stream).isNull()) << c.what;
        EXPECT_EQ(target.ended(), endedBefore + 1) << c.what;
        EXPECT_TRUE(target.texts().empty()) << c.what;
    }
}

TEST_F(StreamingClientTest, AnEngineThatNeverFinishesCannotHangTheStop) {
    Json::Value hold;
    hold["cmd"] = "hold";
    hold["on"] = true;
    engine.command(hold);
    auto client = Connect();
    client->Start(target.id(), 2, "");
    ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
    client->shutdown();  // returns: the call is cancelled after its grace time
    const Json::Value end = engine.streamEnd(1);
    ASSERT_FALSE(end.isNull());
    // A new stream works after it.
    client = Connect();
    client->Start(target.id(), 2, "");
    EXPECT_FALSE(engine.child().waitEvent([](const Json::Value& e) { return e["stream"] == 2; }).isNull());
    hold["on"] = false;
    engine.command(hold);
    client->shutdown();
}

TEST_F(StreamingClientTest, OneStreamAtATimeAcrossClients) {
    auto first = Connect();
    auto second = Connect();
    first->Start(target.id(), 2, "");
    second->Start(target.id(), 3, "");
    ASSERT_FALSE(engine.child().waitEvent("stream").isNull());
    first->shutdown();
    const auto requests = engine.streamRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["language"], "cn");
    // The second never opened a call; after the stop it may.
    second->Start(target.id(), 3, "");
    const auto next = engine.child().waitEvent("stream");
    ASSERT_FALSE(next.isNull());
    EXPECT_EQ(next["stream"], 2);
    second->shutdown();
    EXPECT_EQ(target.tokens().size(), 2u);
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int UnusedPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

TEST_F(StreamingClientTest, TheConnectWaitFollowsTheEngine) {
    struct Case {
        const char* what;
        std::string target;
        int kind;
        bool connected;
    };
    const Case cases[] = {
        {"the engine", engine.target(), 0, true},
        {"the engine over IPv6 loopback", "[::1]:" + std::to_string(engine.port()), 2, true},
        {"no engine, local", "127.0.0.1:" + std::to_string(UnusedPort()), 0, false},
        {"no engine, center", "127.0.0.1:" + std::to_string(UnusedPort()), 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrpcAPIClient(GrpcAPIClient::MakeChannel(c.target), c.kind).IsConnected(), c.connected) << c.what;
    }
    // An engine still starting is not usable for the local wait; once it
    // listens it is.
    const int port = UnusedPort();
    std::unique_ptr<SpeechEnginePeer> slow;
    std::thread starter([&] { slow = std::make_unique<SpeechEnginePeer>(port, 2000); });
    EXPECT_FALSE(GrpcAPIClient(GrpcAPIClient::MakeChannel("127.0.0.1:" + std::to_string(port)), 0).IsConnected());
    starter.join();
    EXPECT_TRUE(GrpcAPIClient(GrpcAPIClient::MakeChannel("127.0.0.1:" + std::to_string(port)), 0).IsConnected());
}

TEST_F(StreamingClientTest, CheckUsableTrustsOnlyAnAnswerOfUsable) {
    struct Case {
        int status;
        const char* body;
        int delayMs;
        bool usable;
        const char* line;
    } const cases[] = {
        {200, R"({"code":"000000"})", 0, true, "result:200, reason:OK"},
        {200, R"({"code":"100001","traceId":"t-9","desc":"引擎忙"})", 0, false, "Enginee Status:t-9:100001:引擎忙"},
        {200, R"({"desc":"no code"})", 0, false, "result:200"},
        {500, "broken", 0, false, "request failed :broken"},
        {200, "not json", 0, false, "request exception :"},
        {200, R"(["code","000000"])", 0, false, "request exception :"},
        {200, R"({"code":"000000"})", 3000, false, "request exception :"},
    };
    auto client = Connect(0);
    for (const Case& c : cases) {
        HttpPeer status;
        status.route("/v2/api/check_usable", CheckUsableRoute(c.status, c.body, c.delayMs));
        LogCapture log;
        const std::string address = "127.0.0.1:" + std::to_string(status.port());
        EXPECT_EQ(client->CheckUsable(address), c.usable) << c.body;
        EXPECT_TRUE(log.contains(c.line)) << c.body << "\n" << log.text();
        // A request is recorded whole once its handler returned.
        std::vector<lumo::test::PeerRequest> requests;
        ASSERT_TRUE(WaitUntil(
            [&] {
                requests = status.requestsTo("/v2/api/check_usable");
                return requests.size() == 1 && !requests[0].body.empty();
            },
            10s));
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, R"({"appid":"lumo-web-client","language":"cn"})");
        EXPECT_EQ(requests[0].headers.get("Content-Type", ""), "application/json");
        status.release();
    }
    EXPECT_FALSE(client->CheckUsable("127.0.0.1:1"));
}

TEST_F(StreamingClientTest, TheTokenRequestIsSignedAndOnlyASuccessCounts) {
    TokenAuthority authority;
    authority.key = kKey;
    HttpPeer service;
    service.route("/v1/token", authority.route());
    const std::string address = "127.0.0.1:" + std::to_string(service.port());

    LogCapture log;
    EXPECT_EQ(GrpcAPIClient::RequestToken(address), 1);
    EXPECT_EQ(AccessTokenClient::Token(), "TOKEN-1");
    EXPECT_EQ(authority.rejected, 0);
    EXPECT_TRUE(log.contains("retcode000000"));
    EXPECT_FALSE(log.contains("TOKEN-1")) << "a token is never logged";
    const auto request = service.requestsTo("/v1/token").at(0);
    EXPECT_EQ(request.headers.get("Content-Type", ""), "application/json");
    EXPECT_EQ(request.body.find(R"({"base":{"appid":"lumo-web-client","timestamp":")"), 0u) << request.body;
    EXPECT_NE(request.body.find(R"(000"},"model":"remote"})"), std::string::npos) << request.body;

    authority.retcode = "000001";
    EXPECT_EQ(GrpcAPIClient::RequestToken(address), 0);
    authority.key = "AnotherKey123456";
    authority.retcode = "000000";
    EXPECT_EQ(GrpcAPIClient::RequestToken(address), 0);
    EXPECT_EQ(authority.rejected, 1);
    EXPECT_EQ(AccessTokenClient::Token(), "TOKEN-1") << "a failed request keeps the token";

    HttpPeer broken;
    broken.route("/v1/token", CheckUsableRoute(200, "not json"));
    EXPECT_EQ(GrpcAPIClient::RequestToken("127.0.0.1:" + std::to_string(broken.port())), 0);
    EXPECT_TRUE(log.contains("request exception :"));
}

TEST(AccessTokenRefreshTest, TheRenewalComesBeforeTheEndOfAnyLifetime) {
    struct Case {
        std::int64_t lifetime;
        std::optional<std::uint32_t> delay;
    } const cases[] = {
        {-5, std::nullopt},
        {0, std::nullopt},
        {1, 667u},
        {2, 1334u},
        {3, 2000u},
        {7200, 7198000u},
        {2147483, 2147481000u},
        {2147484, 2147482000u},
        {9000000000LL, 2147482000u},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessTokenClient::RefreshDelay(c.lifetime), c.delay) << c.lifetime;
}

TEST_F(StreamingClientTest, TheRefresherRenewsAShortTokenInEverySession) {
    TokenAuthority authority;
    authority.key = kKey;
    authority.expiresIn = "3";  // a numeric text counts as seconds
    HttpPeer service;
    service.route("/v1/token", authority.route());
    const std::string address = "127.0.0.1:" + std::to_string(service.port());
    for (int session = 0; session < 3; ++session) {
        const int before = authority.issued;
        ASSERT_EQ(GrpcAPIClient::RequestToken(address), 1) << session;
        auto client = Connect();
        client->Start(target.id(), 2, "");
        ASSERT_TRUE(WaitUntil([&] { return authority.issued >= before + 2; }, 15s)) << session;
        client->shutdown();  // stops the refresher
    }
    const auto requests = service.requestsTo("/v1/token");
    ASSERT_GE(requests.size(), 6u);
    // Renewed about a second before the 3 s run out, never at once.
    EXPECT_GE(requests[1].arrived - requests[0].arrived, 1500ms);
    EXPECT_EQ(target.tokens().size(), 3u);
}

}  // namespace
