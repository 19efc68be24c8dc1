// The gateway library's calling and serving sides over a transport that
// keeps what is sent; incoming envelopes are read as the library's own
// transport reads them.
#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <future>
#include <ostream>
#include <regex>
#include <thread>

#include "gateway/GatewayText.h"
#include "gateway/SdkApiHandler.h"
#include "gateway/tests/FakeTransport.h"
#include "mqclient/zelk_client.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

namespace Portaxe {
namespace {

using namespace std::chrono_literals;
using test::FakeTransport;

constexpr const char* kModule = "tester";
const std::regex kRequestId("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

// One delivery to a caller's function, in the order they came.
struct Delivery {
    std::string what;  // "response" or "callback"
    int code = 0;
    std::string args;

    bool operator==(const Delivery&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Delivery& d) {
        return out << d.what << " " << d.code << " " << d.args;
    }
};
using Seen = std::vector<Delivery>;

class Deliveries {
public:
    ResponseHandler response() {
        return [this](int code, void*) { add({"response", code, ""}); };
    }
    CallbackHandler callback() {
        return [this](int code, const std::string& args, void*) { add({"callback", code, args}); };
    }
    std::vector<Delivery> all() const {
        std::lock_guard lock(_mutex);
        return _all;
    }
    bool waitFor(std::size_t count) {
        return lumo::test::WaitUntil([&] { return all().size() >= count; }, 10s);
    }

private:
    void add(Delivery delivery) {
        std::lock_guard lock(_mutex);
        _all.push_back(std::move(delivery));
    }
    mutable std::mutex _mutex;
    std::vector<Delivery> _all;
};

// A handler around a fake transport, bound as module "tester".
struct Gateway {
    explicit Gateway(SdkApiHandler::Limits limits = {})
        : transport(new FakeTransport), handler(std::unique_ptr<ZelkSdkClient::IPCMsgManager>(transport), limits) {
        handler.init(kModule, {}, nullptr);
    }

    // An envelope arriving in this module's inbox.
    void receive(const std::string& envelope) {
        handler.onReadMQMsg(
            ZELK::zelk_requestMsg(100, ZelkSdkClient::IPCMsgManager::InboxTopic(kModule), envelope, 0, 0, "0101"));
    }
    // The id of the last envelope sent.
    std::string lastRequestId() const {
        const auto sent = transport->sent();
        return sent.empty() ? "" : ParseJsonValue(sent.back().text)["requestId"].asString();
    }

    FakeTransport* transport;  // owned by the handler
    SdkApiHandler handler;
};

GatewayRequest Call(const std::string& args, int timeout) {
    return GatewayRequest{NewRequestId(), "record", "query", args, timeout, false};
}

std::string Answer(const char* directives, const std::string& requestId, int res, const std::string& args = "") {
    Json::Value envelope;
    envelope["directives"] = directives;
    envelope["requestId"] = requestId;
    envelope["res"] = res;
    if (!args.empty()) envelope["args"] = ArgsValue(args);
    return CompactText(envelope, true);
}

std::string WithoutId(std::string text) { return std::regex_replace(text, kRequestId, "ID"); }

TEST(SdkApiHandler, SendsEveryEnvelopeInItsFormAndKind) {
    Gateway gateway;
    gateway.handler.registerApi({NewRequestId(), "record"}, {});
    gateway.handler.unregisterApi({NewRequestId(), "record"}, {});
    gateway.handler.sendRequest(Call(R"({"op":"query"})", 0));
    gateway.handler.invokeApi(Call("123abc", 300), nullptr, {}, [](int, const std::string&, void*) {});
    gateway.handler.ackRequest("R-ack");
    gateway.handler.sendCallback({"R-cb", R"({"op":"query","retCode":"0","retMes":"未开启录制"})", kSuccess});
    gateway.handler.broadcastApi("record", R"({"op":"stop"})", true);
    gateway.handler.subscribeApi("record", "");

    const auto sent = gateway.transport->sent();
    ASSERT_EQ(sent.size(), 8u);
    const struct {
        const char* text;
        const char* kind;
    } expected[] = {
        {"{\n\t\"api\" : \"record\",\n\t\"directives\" : \"registerApi\",\n\t\"module\" : \"tester\",\n"
         "\t\"requestId\" : \"ID\"\n}\n",
         "apiGateway"},
        {"{\n\t\"api\" : \"record\",\n\t\"directives\" : \"unregisterApi\",\n\t\"module\" : \"tester\",\n"
         "\t\"requestId\" : \"ID\"\n}\n",
         "apiGateway"},
        {R"({"api":"query","args":{"op":"query"},"directives":"requestApi","force":false,"from":"tester",)"
         R"("module":"record","requestId":"ID","timeout":0})"
         "\n",
         "apiGateway"},
        {R"({"api":"query","args":"123abc","directives":"requestApi","force":false,"from":"tester",)"
         R"("module":"record","requestId":"ID","timeout":300})"
         "\n",
         "apiGateway"},
        {"{\n\t\"directives\" : \"resRequestApi\",\n\t\"requestId\" : \"R-ack\",\n\t\"res\" : 100\n}\n", "apiGateway"},
        {R"({"args":{"op":"query","retCode":"0","retMes":"未开启录制"},"directives":"sendCallback",)"
         R"("requestId":"R-cb","res":200})"
         "\n",
         "apiGateway"},
        {R"({"api":"record","args":{"op":"stop"},"directives":"broadcastApi","from":"tester"})"
         "\n",
         "common"},
        {R"({"api":"record","directives":"subscribeApi","from":"tester",)"
         R"("module":"subscribe_all_apis_without_module_name"})"
         "\n",
         "apiGateway"},
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(WithoutId(sent[i].text), expected[i].text) << i;
        EXPECT_EQ(sent[i].kind, expected[i].kind) << i;
    }
    EXPECT_TRUE(std::regex_search(sent[0].text, kRequestId));
}

TEST(SdkApiHandler, ATimedCallWithoutAnswerGetsTheResultThenTheCallbackOfTheTimeOut) {
    Gateway gateway;
    Deliveries deliveries;
    const auto started = std::chrono::steady_clock::now();
    gateway.handler.invokeApi(Call("", 300), nullptr, deliveries.response(), deliveries.callback());
    ASSERT_TRUE(deliveries.waitFor(2));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(deliveries.all(), (Seen{{"response", 500, ""}, {"callback", 500, "业务回调超时。"}}));
    // The request is over: a late answer finds nothing.
    gateway.receive(Answer("onCallback", gateway.lastRequestId(), 200));
    EXPECT_EQ(deliveries.all().size(), 2u);
}

TEST(SdkApiHandler, DeliversTheFirstResultOnceAndOneCallbackEndsTheCall) {
    Gateway gateway;
    Deliveries deliveries;
    gateway.handler.invokeApi(Call("", 0), nullptr, deliveries.response(), deliveries.callback());
    const std::string id = gateway.lastRequestId();
    gateway.receive(Answer("resRequestApi", id, 100));
    gateway.receive(Answer("resRequestApi", id, 100));
    gateway.receive(Answer("onCallback", id, 200, R"({"retCode":"0"})"));
    gateway.receive(Answer("onCallback", id, 200, "again"));
    gateway.receive(Answer("resRequestApi", id, 100));
    EXPECT_EQ(deliveries.all(), (Seen{{"response", 100, ""}, {"callback", 200, "{\"retCode\":\"0\"}\n"}}));

    // A callback ahead of the result ends the call: the result is not delivered.
    Deliveries early;
    gateway.handler.invokeApi(Call("", 0), nullptr, early.response(), early.callback());
    const std::string second = gateway.lastRequestId();
    gateway.receive(Answer("onCallback", second, 500, "no"));
    gateway.receive(Answer("resRequestApi", second, 100));
    EXPECT_EQ(early.all(), (Seen{{"callback", 500, "no"}}));
}

TEST(SdkApiHandler, AWaitingCallReturnsTheOutcomeNotTheReceipt) {
    struct Case {
        const char* name;
        int timeout;
        std::vector<std::pair<const char*, int>> answers;  // directives and res, in order
        int outcome;
    };
    const Case cases[] = {
        {"answered", 3000, {{"resRequestApi", 100}, {"onCallback", 200}}, 200},
        {"answered, failed", 3000, {{"resRequestApi", 100}, {"onCallback", 500}}, 500},
        {"refused by the gateway", 3000, {{"resRequestApi", 404}}, 404},
        {"received, then silence until the time-out", 300, {{"resRequestApi", 100}}, 500},
        {"untimed, silence until the bound", 0, {{"resRequestApi", 100}}, 500},
    };
    for (const Case& c : cases) {
        SdkApiHandler::Limits limits;
        limits.syncWaitMs = 300;
        Gateway gateway(limits);
        Deliveries deliveries;
        auto outcome = std::async(std::launch::async, [&] {
            return gateway.handler.invokeApiSync(Call("", c.timeout), nullptr, deliveries.callback());
        });
        ASSERT_TRUE(gateway.transport->waitSent(1)) << c.name;
        const std::string id = gateway.lastRequestId();
        for (const auto& [directives, res] : c.answers) gateway.receive(Answer(directives, id, res));
        EXPECT_EQ(outcome.get(), c.outcome) << c.name;
        if (c.outcome == 500 && c.answers.size() == 1) {
            // The caller's callback hears the time-out too.
            ASSERT_TRUE(deliveries.waitFor(1)) << c.name;
            EXPECT_EQ(deliveries.all()[0].args, "业务回调超时。") << c.name;
        }
    }
}

TEST(SdkApiHandler, UntimedCallsAreBoundedTheOldestEndingAsATimeOut) {
    SdkApiHandler::Limits limits;
    limits.untimedRequests = 2;
    Gateway gateway(limits);
    Deliveries first, second, third;
    gateway.handler.invokeApi(Call("", 0), nullptr, first.response(), first.callback());
    gateway.handler.invokeApi(Call("", 0), nullptr, second.response(), second.callback());
    const std::string secondId = gateway.lastRequestId();
    EXPECT_TRUE(first.all().empty());
    gateway.handler.invokeApi(Call("", 0), nullptr, third.response(), third.callback());

    EXPECT_EQ(first.all(), (Seen{{"response", 500, ""}, {"callback", 500, "业务回调超时。"}}));
    EXPECT_TRUE(second.all().empty());
    EXPECT_TRUE(third.all().empty());
    gateway.receive(Answer("onCallback", secondId, 200, "ok"));
    EXPECT_EQ(second.all(), (Seen{{"callback", 200, "ok"}}));
}

TEST(SdkApiHandler, AUserFunctionMayCallTheLibraryFromItsDelivery) {
    Gateway gateway;
    std::promise<void> called;
    gateway.handler.invokeApi(Call("", 0), nullptr,
                              [&](int, void*) {
                                  gateway.handler.invokeApi(
                                      Call("", 200), nullptr, {},
                                      [&](int, const std::string&, void*) { called.set_value(); });
                              },
                              {});
    gateway.receive(Answer("resRequestApi", gateway.lastRequestId(), 100));
    EXPECT_EQ(called.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(gateway.transport->sent().size(), 2u);
}

TEST(SdkApiHandler, TimeOutThreadsEndWithTheLibraryAndDeliverNothingAfter) {
    Deliveries deliveries;
    {
        Gateway gateway;
        gateway.handler.invokeApi(Call("", 60000), nullptr, deliveries.response(), deliveries.callback());
        gateway.handler.invokeApi(Call("", 60000), nullptr, deliveries.response(), deliveries.callback());
    }
    EXPECT_TRUE(deliveries.all().empty());
}

TEST(SdkApiHandler, BindsOnlyWithANameAndAClientAndTheLastBindingCounts) {
    Gateway gateway;
    gateway.handler.init("", {}, nullptr);
    ZELK::zelk_callback callback;
    ZELK::zelk_client client("unused.xml", &callback);
    EXPECT_EQ(gateway.handler.initSDK("", &client, {}, nullptr), 0);
    EXPECT_EQ(gateway.handler.initSDK("record", nullptr, {}, nullptr), 0);
    EXPECT_EQ(gateway.transport->inits, 0);
    gateway.handler.sendRequest(Call("", 0));
    EXPECT_EQ(ParseJsonValue(gateway.transport->sent().back().text)["from"].asString(), "");

    EXPECT_EQ(gateway.handler.initSDK("first", &client, {}, nullptr), 1);
    EXPECT_EQ(gateway.handler.initSDK("second", &client, {}, nullptr), 1);
    EXPECT_EQ(gateway.transport->inits, 2);
    EXPECT_EQ(gateway.handler.getModuleName(), "second");
    gateway.handler.sendRequest(Call("", 0));
    EXPECT_EQ(ParseJsonValue(gateway.transport->sent().back().text)["from"].asString(), "second");
}

TEST(SdkApiHandler, ServesCallsAndReadsWhatArrivesByItsDirectives) {
    struct Case {
        const char* name;
        std::string topic;  // "" for the module's inbox
        std::string envelope;
        std::vector<std::string> logged;  // in the log, in this order
        std::vector<std::string> notLogged;
        std::size_t sent;  // envelopes the library sent
    };
    const std::string enter = "Portaxe::onReadMQMsg----进入！";
    const std::string leave = "Portaxe::onReadMQMsg----退出！";
    const std::string failed = "Portaxe::onReadMQMsg捕获异常！";
    const Case cases[] = {
        {"another module's",
         "apiGateway.to.other",
         R"({"directives":"requestApi","requestId":"R1"})",
         {enter, "Handle Msg:Type=mq:apiGateway.to.other,Data=", leave},
         {"handleApiInvoke"},
         0},
        {"a call",
         "",
         R"({"api":"record","args":{"op":"query"},"directives":"requestApi","requestId":"R2"})",
         {enter, "接收到请求requestId:R2; apiName:record！", leave},
         {failed},
         1},
        {"a call with array args",
         "",
         R"({"api":"record","args":[1],"directives":"requestApi","requestId":"R3"})",
         {enter, failed, leave},
         {"handleApiInvoke"},
         0},
        {"a refused registration",
         "",
         R"({"api":"record","directives":"resRegisterApi","requestId":"R4","res":201})",
         {"resRegisterApi---api:record 注册失败！"},
         {failed},
         0},
        {"a receipt",
         "",
         R"({"directives":"resRequestApi","requestId":"R5","res":100})",
         {"resRequestApi---requestId:R5 调用成功！"},
         {failed},
         0},
        {"a result given as text",
         "",
         R"({"directives":"resRequestApi","requestId":"R6","res":"100"})",
         {enter, failed, leave},
         {"调用成功"},
         0},
        {"a ticket in the envelope",
         "",
         R"({"args":{"tgt":"TGT-secret"},"directives":"other"})",
         {R"("tgt":"***")"},
         {"TGT-secret"},
         0},
        {"another module's broadcast",
         "apiGateway.common",
         R"({"api":"record","directives":"broadcastApi"})",
         {enter, leave},
         {"apiGatewaySubscribeSuccess"},
         0},
        {"the gateway's confirmation",
         "apiGateway.common",
         R"({"directives":"apiGatewaySubscribeSuccess"})",
         {"接收到apiGatewaySubscribeSuccess！"},
         {failed},
         0},
    };
    for (const Case& c : cases) {
        Gateway gateway;
        std::vector<std::string> handled;
        gateway.handler.init(
            kModule,
            [&](const std::string& id, const std::string& api, const std::string& args, void*) {
                handled.push_back(id + "|" + api + "|" + args);
            },
            nullptr);
        lumo::test::LogCapture log;
        const std::string topic = c.topic.empty() ? ZelkSdkClient::IPCMsgManager::InboxTopic(kModule) : c.topic;
        gateway.handler.onReadMQMsg(ZELK::zelk_requestMsg(100, topic, c.envelope, 0, 0, "0101"));
        const std::string text = log.text();
        std::size_t at = 0;
        for (const std::string& line : c.logged) {
            at = text.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << text;
        }
        for (const std::string& line : c.notLogged) {
            EXPECT_EQ(text.find(line), std::string::npos) << c.name << ": " << line;
        }
        EXPECT_EQ(gateway.transport->sent().size(), c.sent) << c.name;
        if (std::string(c.name) == "a call") {
            // Acknowledged before the handler runs, then handed over.
            EXPECT_EQ(gateway.transport->sent()[0].text,
                      "{\n\t\"directives\" : \"resRequestApi\",\n\t\"requestId\" : \"R2\",\n\t\"res\" : 100\n}\n");
            EXPECT_EQ(handled, std::vector<std::string>{"R2|record|{\"op\":\"query\"}\n"});
        }
        if (std::string(c.name) == "the gateway's confirmation") {
            EXPECT_EQ(gateway.transport->gatewayConfirmations, 1);
        }
    }
}

TEST(SdkApiHandler, AcknowledgesACallThatNoHandlerServes) {
    Gateway gateway;
    lumo::test::LogCapture log;
    gateway.receive(R"({"api":"record","args":"x","directives":"requestApi","requestId":"R7"})");
    ASSERT_EQ(gateway.transport->sent().size(), 1u);
    EXPECT_NE(gateway.transport->sent()[0].text.find("\"R7\""), std::string::npos);
    bool loggedAsError = false;
    for (const auto& entry : log.entries()) {
        if (entry.text.find("接收到请求requestId:R7") != std::string::npos) loggedAsError = entry.level == 2;
    }
    EXPECT_TRUE(loggedAsError);
}

TEST(SdkApiHandler, AFailingUserFunctionIsLoggedAndDeliveryGoesOn) {
    Gateway gateway;
    Deliveries deliveries;
    gateway.handler.invokeApi(
        Call("", 0), nullptr, [](int, void*) { throw std::runtime_error("user"); }, deliveries.callback());
    const std::string id = gateway.lastRequestId();
    lumo::test::LogCapture log;
    gateway.receive(Answer("resRequestApi", id, 100));
    gateway.receive(Answer("onCallback", id, 200, "done"));
    EXPECT_TRUE(log.contains("SdkApiHandler::invokeCallback()-----捕获到未经处理的异常！！requestId:" + id));
    EXPECT_EQ(deliveries.all(), (Seen{{"callback", 200, "done"}}));
}

}  // namespace
}  // namespace Portaxe
