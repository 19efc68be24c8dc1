#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "__zelkMessage__.pb.h"
#include "mqclient/command/msgGenerator.h"
#include "mqclient/util/ClockIds.h"
#include "tests/peers/MqServerPeer.h"
#include "tests/peers/ProgramOutput.h"
#include "tests/support/TestFolders.h"

namespace ZELK {
namespace {

const std::string kClient = "client-7";

// The body as protoc's own decoder prints it, the time stamp made "T".
std::string protocDecode(const std::string& messageName, const std::string& body) {
    const std::string protoDir = (lumo::test::SourceDir() / "proto").string();
    std::string text = lumo::test::programOutput(
        {"/usr/bin/protoc", "--decode=ZELK." + messageName, "-I", protoDir, "__zelkMessage__.proto"}, body);
    return std::regex_replace(text, std::regex("timestamp: \"[0-9]{13}\""), "timestamp: \"T\"");
}

std::string head(const std::string& type, const std::string& dest = "ZLSRV") {
    return "msgHead {\n  msgType: \"" + type + "\"\n  sourceId: \"" + kClient + "\"\n  destId: \"" + dest +
           "\"\n  timestamp: \"T\"\n  checksum: \"---\"\n}\n";
}

void expectFrame(const zelk_requestMsg& message, int type, const std::string& topic, int reply, int qos) {
    EXPECT_EQ(message.getMsgType(), type);
    EXPECT_EQ(message.getTopic(), topic);
    EXPECT_EQ(message.getReply(), reply);
    EXPECT_EQ(message.getQos(), qos);
    EXPECT_EQ(message.getProtocol(), "0201");
    EXPECT_EQ(message.getMsgId().size(), 36u);
    auto copy = message;
    EXPECT_EQ(copy.getMsgLen(), static_cast<int>(62 + topic.size() + message.getMsgBody().size()));
}

TEST(ZelkBuilderTest, LoginBodyDecodesWithProtoc) {
    const auto message = createLoginMsg(kClient, "teacher", "s3cret");
    expectFrame(message, 1, "T000", 0, 0);
    EXPECT_EQ(protocDecode("__LoginMsg__", message.getMsgBody()),
              head("1") + "userName: \"teacher\"\npassword: \"s3cret\"\nclientId: \"" + kClient + "\"\n");
}

TEST(ZelkBuilderTest, SubscribeCarriesReplyOneAndTheFlagAsQos) {
    const auto withFlag = createSubscribeMsg(kClient, "lesson/42", true);
    expectFrame(withFlag, 3, "T000", 1, 1);
    EXPECT_EQ(protocDecode("__SubscribeMsg__", withFlag.getMsgBody()), head("3") + "topic: \"lesson/42\"\n");
    expectFrame(createSubscribeMsg(kClient, "lesson/42", false), 3, "T000", 1, 0);
}

TEST(ZelkBuilderTest, AppExitHeadHasTheHexTypeAndTheDataIsJson) {
    const auto message = createAppExitMsg(kClient, 0);
    expectFrame(message, 100, "SERVICE_PM_TOPIC", 0, 0);
    EXPECT_EQ(protocDecode("__AppExitMsg__", message.getMsgBody()),
              head("0064") + "type: \"appExit\"\ndata: \"{\\\"exitCode\\\":0}\"\n");

    __AppExitMsg__ body;
    ASSERT_TRUE(body.ParseFromString(createAppExitMsg(kClient, -3).getMsgBody()));
    EXPECT_EQ(body.data(), "{\"exitCode\":-3}");
}

TEST(ZelkBuilderTest, AckKeepsTheIdAndTopicAndNamesTheAnsweredType) {
    const std::string id = "5b8f1e9a-3c47-4d2b-8e16-0a9c7d3f2b41";
    const auto message = createAckMsg("news", id, 200, kClient, "ZLSRV", 1, "ok");
    expectFrame(message, 1000, "news", 0, 0);
    EXPECT_EQ(message.getMsgId(), id);
    EXPECT_EQ(protocDecode("__CommonMsgAck__", message.getMsgBody()), head("200") + "result: \"1\"\ndesc: \"ok\"\n");

    __CommonMsgAck__ body;
    ASSERT_TRUE(body.ParseFromString(createAckMsg("news", id, 200, kClient, "ZLSRV", 1, "回复").getMsgBody()));
    EXPECT_EQ(body.desc(), "回复");
}

TEST(ZelkBuilderTest, TheOtherRequests) {
    const auto logout = createLogoutMsg(kClient);
    expectFrame(logout, 2, "T000", 0, 0);
    EXPECT_EQ(protocDecode("__LogoutMsg__", logout.getMsgBody()), head("2") + "clientId: \"" + kClient + "\"\n");

    // Unsubscribe and remove-all carry a __SubscribeMsg__, which reads as a
    // __RemoveMsg__ just the same.
    const auto unsubscribe = createUnsubscribeMsg(kClient, "news");
    expectFrame(unsubscribe, 4, "T000", 0, 0);
    EXPECT_EQ(protocDecode("__RemoveMsg__", unsubscribe.getMsgBody()), head("4") + "topic: \"news\"\n");
    const auto removeAll = createRemoveAllMsg(kClient, "news");
    expectFrame(removeAll, 7, "T000", 1, 0);
    EXPECT_EQ(protocDecode("__SubscribeMsg__", removeAll.getMsgBody()), head("7") + "topic: \"news\"\n");

    const auto online = createOnlineUsersMsg(kClient);
    expectFrame(online, 5, "T000", 0, 0);
    EXPECT_EQ(protocDecode("__RequestOnlineUsersMsg__", online.getMsgBody()), head("5"));

    const auto persistent = createPersistentTopicMsg(kClient, "news");
    expectFrame(persistent, 8, "news", 0, 0);
    EXPECT_EQ(protocDecode("__RequestPersistentTopicMsg__", persistent.getMsgBody()), head("8") + "topic: \"news\"\n");
}

TEST(ZelkBuilderTest, HeadTimeIsNowAndIdsDiffer) {
    const int64_t before = getTimestampMillis();
    const auto first = createLogoutMsg(kClient);
    const auto second = createLogoutMsg(kClient);
    const int64_t after = getTimestampMillis();
    __LogoutMsg__ body;
    ASSERT_TRUE(body.ParseFromString(first.getMsgBody()));
    const int64_t stamp = std::stoll(body.msghead().timestamp());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_NE(first.getMsgId(), second.getMsgId());
}

TEST(ZelkBuilderTest, TopicsThatCannotTravelAreRefused) {
    const std::string tooLong(256, 't');
    EXPECT_THROW(createSubscribeMsg(kClient, tooLong, false), std::invalid_argument);
    EXPECT_THROW(createUnsubscribeMsg(kClient, tooLong), std::invalid_argument);
    EXPECT_THROW(createRemoveAllMsg(kClient, tooLong), std::invalid_argument);
    EXPECT_THROW(createPersistentTopicMsg(kClient, tooLong), std::invalid_argument);
    EXPECT_NO_THROW(createSubscribeMsg(kClient, std::string(255, 't'), false));
}

// The peer reads every built message with its own description of the bodies.
TEST(ZelkBuilderTest, ThePeerReadsEveryBuiltMessage) {
    const zelk_requestMsg messages[] = {
        createLoginMsg(kClient, "teacher", "s3cret"),
        createLogoutMsg(kClient),
        createSubscribeMsg(kClient, "news", true),
        createUnsubscribeMsg(kClient, "news"),
        createOnlineUsersMsg(kClient),
        createRemoveAllMsg(kClient, "news"),
        createPersistentTopicMsg(kClient, "news"),
        createAppExitMsg(kClient, 5),
        createAckMsg("news", zelk_msg::createMsgId(), 150, kClient, "ZLSRV", 1, "回复"),
    };
    std::string stream;
    for (const auto& message : messages) {
        stream += message.toString();
    }
    const auto decoded = lumo::test::MqServerPeer::decode(stream);
    ASSERT_EQ(decoded.size(), std::size(messages));
    for (size_t i = 0; i < decoded.size(); ++i) {
        const auto& frame = decoded[i];
        SCOPED_TRACE(messages[i].getMsgType());
        ASSERT_FALSE(frame.isMember("bad")) << frame["bad"].asString();
        ASSERT_FALSE(frame.isMember("body_error")) << frame["body_error"].asString();
        EXPECT_EQ(frame["id"].asString(), messages[i].getMsgId());
        EXPECT_EQ(frame["fields"]["msgHead"]["sourceId"].asString(), kClient);
        EXPECT_EQ(frame["fields"]["msgHead"]["checksum"].asString(), "---");
    }
    EXPECT_EQ(decoded[0]["fields"]["password"].asString(), "s3cret");
    EXPECT_EQ(decoded[2]["fields"]["topic"].asString(), "news");
    EXPECT_EQ(decoded[7]["fields"]["data"].asString(), "{\"exitCode\":5}");
    EXPECT_EQ(decoded[7]["fields"]["msgHead"]["msgType"].asString(), "0064");
    EXPECT_EQ(decoded[8]["fields"]["desc"].asString(), "回复");
    EXPECT_EQ(decoded[8]["fields"]["msgHead"]["msgType"].asString(), "150");
}

}  // namespace
}  // namespace ZELK
