// The incoming-message dispatcher against crafted frames, with a recording
// host callback; the session has no connection, so nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "__zelkMessage__.pb.h"
#include "mqclient/command/msgGenerator.h"
#include "mqclient/config/GlobalCache.h"
#include "mqclient/engine/MessageDispatcher.h"
#include "mqclient/engine/ZLReplyMsgGuard.h"
#include "mqclient/engine/ZLSession.h"
#include "mqclient/tests/RecordingCallback.h"
#include "mqclient/tests/ZelkLogCapture.h"
#include "tests/peers/MqClientConfig.h"

namespace ZELK {
namespace {

class ZelkDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GlobalCache::instance().init(lumo::test::writeClientConfig(2)), 0);
        GlobalCache::instance().setCallback(&callback);
        GlobalCache::instance().setClosing(false);
        session.setClientId("lumo-client");
    }
    void TearDown() override { GlobalCache::instance().setCallback(nullptr); }

    void setAppExit(int value) {
        ConfigModel model = GlobalCache::instance().getConfigModel("");
        model.setAppExit(value);
        GlobalCache::instance().setConfigModel(model);
    }

    // An answer of a kind to the request with this id; result as text.
    static zelk_requestMsg answer(const std::string& id, const std::string& kind, const std::string& result,
                                  const std::string& topic) {
        __CommonMsgAck__ ack;
        ack.set_allocated_msghead(createMsgHead(0, "ZLSRV", "lumo-client").release());
        ack.mutable_msghead()->set_msgtype(kind);
        ack.set_result(result);
        ack.set_desc("");
        return zelk_requestMsg(id, 1000, topic, ack.SerializeAsString(), 0, 0, "0201");
    }

    void dispatch(zelk_requestMsg message) { dispatchMessage(session, message); }

    test::ZelkLogCapture log;
    test::RecordingCallback callback;
    ZLSession session{-1, true};
};

TEST_F(ZelkDispatchTest, AnswersReachTheHostAndTheReplyGuard) {
    struct Case {
        const char* kind;
        const char* result;
        const char* topic;
        const char* call;  // what the host hears; "" for nothing
        bool removed;      // whether the waiting request leaves the guard
    };
    const Case cases[] = {
        {"1003", "0", "news", "onSubscribe news", true},
        {"1003", "0", "SERVICE_PM_TOPIC", "", true},
        {"1003", "20", "news", "onSubscribeFailure news 20 请求失败", true},
        {"1003", "21", "news", "onSubscribeFailure news 13 消息格式不正确", true},
        {"1003", "zero", "news", "onSubscribeFailure news 24 反馈消息格式不合法", false},
        {"1004", "0", "news", "onUnsubscribe news", true},
        {"1004", "26", "news", "onUnsubscribeFailure news 13 消息格式不正确", true},
        {"1007", "26", "news", "onRemoveAllMsgByTopic news 26 主题不存在", true},
        {"1007", "0", "news", "onRemoveAllMsgByTopic news 0 正确", true},
        {"1009", "0", "news", "onGetReplyMsg news", true},
        {"1010", "13", "T000", "", false},
        {"1011", "0", "T000", "onGetReplyMsg T000", true},
        {"kind", "0", "news", "", false},
    };
    ZLReplyMsgGuard& guard = ZLReplyMsgGuard::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.result + " " + c.topic);
        callback.clear();
        const zelk_requestMsg request = createSubscribeMsg("lumo-client", c.topic, false);
        guard.add(request);
        dispatch(answer(request.getMsgId(), c.kind, c.result, c.topic));
        const auto calls = callback.calls();
        if (*c.call) {
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
        } else {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_EQ(guard.isEmpty(), c.removed);
        if (!c.removed) {
            guard.remove(request.getMsgId());
        }
    }
}

TEST_F(ZelkDispatchTest, LogoutAnswerClosesTheSessionQuietly) {
    dispatch(answer(zelk_msg::createMsgId(), "1002", "0", "T000"));
    EXPECT_EQ(callback.calls(), std::vector<std::string>{"onDisconnect"});
    EXPECT_TRUE(GlobalCache::instance().isClosing());
    EXPECT_FALSE(session.isAlive());

    callback.clear();
    dispatch(answer(zelk_msg::createMsgId(), "1002", "5", "T000"));
    EXPECT_EQ(callback.calls(), std::vector<std::string>{"onDisconnectFailure"});
}

TEST_F(ZelkDispatchTest, ListsNoticesAndOtherTypes) {
    __RequestOnlineUsersAckMsg__ users;
    users.set_allocated_msghead(createMsgHead(1005, "ZLSRV", "lumo-client").release());
    users.add_clientid("甲");
    users.add_clientid("b2");
    dispatch(zelk_requestMsg(1005, "T000", users.SerializeAsString(), 0, 0, "0201"));

    __HeartbeatMsg__ notice;
    notice.set_allocated_msghead(createMsgHead(1006, "ZLSRV", "lumo-client").release());
    notice.set_clientid("b2");
    notice.set_result("1");
    notice.set_desc("下线");
    dispatch(zelk_requestMsg(1006, "HeartbeatTopic", notice.SerializeAsString(), 0, 0, "0201"));
    // A notice on another topic is not read, and the host still hears of it.
    dispatch(zelk_requestMsg(1006, "news", notice.SerializeAsString(), 0, 0, "0201"));
    // A broken list gives an empty one.
    dispatch(zelk_requestMsg(1005, "T000", "not a list", 0, 0, "0201"));
    dispatch(zelk_requestMsg(50, "news", "ignored", 0, 0, "0101"));
    dispatch(zelk_requestMsg(2000, "news", "ignored", 0, 0, "0101"));
    dispatch(zelk_requestMsg(150, "news", "第一课", 1, 0, "0101"));

    EXPECT_EQ(callback.calls(), (std::vector<std::string>{
                                    "onGetOnlineUsers 甲 b2",
                                    "onOtherUserOnlineOffline b2 1 下线",
                                    "onOtherUserOnlineOffline  0 ",
                                    "onGetOnlineUsers",
                                    "onRead news 第一课",
                                }));
    EXPECT_EQ(log.find(2, "在线离线用户反馈消息格式不合法").size(), 1u);
}

TEST_F(ZelkDispatchTest, AppExitComparesTheExitCode) {
    struct Case {
        int appExit;
        const char* data;
        const char* call;
    };
    const Case cases[] = {
        {1, "{\"exitCode\":7}", "onAppExit 0"},
        {2, "{\"exitCode\":0}", "onAppExit 0"},
        // A digit "0" inside another code is no exit code 0.
        {2, "{\"exitCode\":10}", ""},
        {2, "{\"exitCode\":1}", ""},
        {3, "{\"exitCode\":1}", "onAppExit 0"},
        {3, "{\"exitCode\":10}", ""},
        {3, "{\"exitCode\":21}", ""},
        {2, "exitCode 0", ""},
        {4, "{\"exitCode\":0}", ""},
        // With appExit 0 the message is an ordinary one.
        {0, "{\"exitCode\":0}", "onRead SERVICE_PM_TOPIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.appExit) + " " + c.data);
        setAppExit(c.appExit);
        callback.clear();
        __AppExitMsg__ body;
        body.set_allocated_msghead(createMsgHeadHex(100, "other", "ZLSRV").release());
        body.set_type("appExit");
        body.set_data(c.data);
        dispatch(zelk_requestMsg(100, "SERVICE_PM_TOPIC", body.SerializeAsString(), 0, 0, "0201"));
        const auto calls = callback.calls();
        if (*c.call) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].rfind(c.call, 0), 0u) << calls[0];
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

}  // namespace
}  // namespace ZELK
