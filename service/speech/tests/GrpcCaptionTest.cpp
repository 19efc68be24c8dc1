// The streaming engines' captions from outside: caption_host streams to the
// gRPC engine peer, as the local engine (asking its status service, an HTTP
// peer, whether it can take a session) or as the center (its name resolved
// by the DNS peer, its token from the authorisation peer).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/speech/tests/CaptionHostFixture.h"
#include "tests/peers/DnsPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/SpeechEnginePeer.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::CheckUsableRoute;
using lumo::test::DnsPeer;
using lumo::test::HttpPeer;
using lumo::test::JsonEventChild;
using lumo::test::SpeechEnginePeer;
using lumo::test::TokenAuthority;

class GrpcCaptionTest : public lumo::test::CaptionHostFixture {
protected:
    void TearDown() override { host.reset(); }

    // The local engine first; its status at the status peer.
    void StartLocalHost(const HttpPeer& status) {
        Json::Value config;
        Json::Value& service = config["VELMARO_CONFIG"];
        service["ServerIP"] = engine.target();
        service["EngineeStatusIP"] = "127.0.0.1:" + std::to_string(status.port());
        service["MuEngineEnable"] = 1;
        service["EngineRange"] = "1";
        service["IgnoreVirtualMachine"] = 1;
        StartHost(JsonEventChild::compact(config));
    }

    SpeechEnginePeer engine;
};

TEST_F(GrpcCaptionTest, EachLanguageCodeReachesTheEngineInWholeFramesEndingWithZeros) {
    HttpPeer status;
    status.route("/v2/api/check_usable", CheckUsableRoute(200, R"({"code":"000000"})"));
    StartLocalHost(status);
    Json::Value range = Command("engine-range");
    range["range"] = "0";
    ASSERT_EQ(JsonEventChild::compact(Run(range)["result"]), "[0]");

    struct Case {
        int code;
        const char* language;
        const char* translation;
    } const cases[] = {{0, "cn", ""}, {1, "cn", "en"}, {3, "en", ""}, {4, "en", "cn"}, {5, "cn", ""}, {7, "cn", ""}};
    // Codes 8 to 10 are the center's only: the local engine never gets them.
    int stream = 0;
    for (const Case& c : cases) {
        Json::Value start = Command("start");
        start["language"] = c.code;
        ASSERT_EQ(Run(start)["result"], 0) << c.code;
        ASSERT_FALSE(engine.child().waitEvent("stream", 30s).isNull()) << c.code;
        ++stream;
        Json::Value feed = Command("feed");
        feed["ms"] = 2000;
        Run(feed);
        // All 64000 bytes go out while the stream runs; then the stop.
        std::vector<Json::Value> requests;
        int bytes = 0;
        while (bytes < 64000) {
            const Json::Value request = engine.child().waitEvent("request", 30s);
            ASSERT_FALSE(request.isNull()) << c.code << " after " << bytes << " bytes";
            requests.push_back(request);
            bytes += request["bytes"].asInt();
        }
        Run("stop");
        for (const Json::Value& rest : engine.streamRequests(stream)) requests.push_back(rest);
        ASSERT_GE(requests.size(), 2u) << c.code;
        for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
            EXPECT_EQ(requests[i]["bytes"], 1280) << c.code << " request " << i;
            EXPECT_FALSE(requests[i]["is_final"].asBool());
        }
        const Json::Value& last = requests.back();
        EXPECT_EQ(last["language"], c.language) << c.code;
        EXPECT_EQ(last["trans_language"], c.translation) << c.code;
        EXPECT_EQ(last["appid"], "lumo-web-client");
        EXPECT_EQ(last["version"], "1.1.2.6");
        EXPECT_EQ(last["requestid"], "test");
        EXPECT_TRUE(last["is_final"].asBool());
        EXPECT_EQ(last["bytes"], 1280);
        EXPECT_TRUE(last["zero"].asBool());
    }
}

TEST_F(GrpcCaptionTest, OnlyAnAnswerOfUsableLetsTheLocalEngineBeUsed) {
    struct Case {
        int status;
        const char* body;
        int delayMs;
        int usable;
    } const cases[] = {
        {200, R"({"code":"000000"})", 0, 1},
        {200, R"({"code":"100001","traceId":"t-1","desc":"busy"})", 0, 0},
        {500, "broken", 0, 0},
        {200, "not json", 0, 0},
        {200, R"({"code":"000000"})", 3000, 0},
    };
    for (const Case& c : cases) {
        HttpPeer status;
        status.route("/v2/api/check_usable", CheckUsableRoute(c.status, c.body, c.delayMs));
        StartLocalHost(status);
        EXPECT_EQ(Run("check-usable")["result"], c.usable) << c.body;
        host.reset();
        status.release();
    }
}

// Asking whether the center engine is usable takes a token but opens no
// stream: nothing renews that token afterwards.
TEST_F(GrpcCaptionTest, ACheckOfTheCenterLeavesNoTokenRenewalBehind) {
    TokenAuthority authority;
    authority.key = "center-key-for-tests";
    authority.expiresIn = 2;  // a stream's token would be renewed every 1.3 s
    HttpPeer auth;
    auth.route("/v1/token", authority.route());
    Json::Value config;
    Json::Value& service = config["VELMARO_CONFIG"];
    service["CenterServerIP"] = engine.target();
    service["CenterAuthorServerIP"] = "127.0.0.1:" + std::to_string(auth.port());
    service["CenterAuthorKey"] = authority.key;
    service["MuEngineEnable"] = 1;
    service["EngineRange"] = "2";
    service["IgnoreVirtualMachine"] = 1;
    StartHost(JsonEventChild::compact(config));

    Json::Value check = Command("check-usable");
    check["kind"] = 2;
    EXPECT_EQ(Run(check)["result"], 1);
    EXPECT_EQ(authority.issued.load(), 1);
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(authority.issued.load(), 1) << "the token is renewed without a stream";
}

TEST_F(GrpcCaptionTest, TheCenterFoundThroughTheDnsServerTakesTheTokenAndItsEndRestartsTheStream) {
    DnsPeer dns(DnsPeer::Reply::kAddresses, {"127.0.0.1"});
    TokenAuthority authority;
    authority.key = "center-key-for-tests";
    HttpPeer auth;
    auth.route("/v1/token", authority.route());
    Json::Value config;
    Json::Value& service = config["VELMARO_CONFIG"];
    service["CenterServerIP"] = "engine.test:" + std::to_string(engine.port());
    service["CenterAuthorServerIP"] = "127.0.0.1:" + std::to_string(auth.port());
    service["CenterAuthorKey"] = authority.key;
    service["DnsServer"] = "127.0.0.1";
    service["DnsPort"] = dns.port();
    service["MuEngineEnable"] = 1;
    service["EngineRange"] = "2,0";
    service["IgnoreVirtualMachine"] = 1;
    StartHost(JsonEventChild::compact(config));

    Json::Value start = Command("start");
    start["language"] = 5;
    ASSERT_EQ(Run(start)["result"], 2) << "the center engine";
    ASSERT_FALSE(engine.child().waitEvent("stream", 30s).isNull());
    Json::Value feed = Command("feed");
    feed["ms"] = 400;
    Run(feed);
    const Json::Value first = engine.child().waitEvent("request", 30s);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first["accesskey"], "TOKEN-1");
    EXPECT_EQ(first["language"], "cnen");
    EXPECT_FALSE(dns.questions().empty());
    EXPECT_EQ(authority.rejected, 0);
    EXPECT_TRUE(client.nextWith(R"({"data":{"token":"TOKEN-1"},"id":60001,"req":"CenterToken"})", 30000).has_value());
    EXPECT_TRUE(client.nextWith(R"({"data":{"status":1},"id":60001,"req":"CenterNetStatus"})", 30000).has_value());

    // The engine ends the stream with OK: the center is told down, and a new
    // stream follows.
    Json::Value close;
    close["cmd"] = "close";
    engine.command(close);
    EXPECT_TRUE(client.nextWith(R"({"data":{"status":0},"id":60001,"req":"CenterNetStatus"})", 30000).has_value());
    EXPECT_FALSE(engine.child().waitEvent("stream", 60s).isNull()) << "no restart";
    Run("stop");
}

}  // namespace
