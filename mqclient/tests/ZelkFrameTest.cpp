#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "mqclient/tests/ZelkLogCapture.h"
#include "mqclient/zelk_errors.h"
#include "mqclient/zelk_requestMsg.h"
#include "tests/peers/MqServerPeer.h"

namespace ZELK {
namespace {

const std::string kId = "0f8e4b3c-2a1d-4c5e-9f60-718293a4b5c6";
const std::string kBody = "0123456789";

std::string exampleFrame() {
    return "{zelk!0000004c" + kId +
           "0003"
           "04"
           "T000"
           "1"
           "0"
           "0201" +
           kBody;
}

TEST(ZelkFrameTest, ExampleFrameEncodesToItsBytesAndThePeerReadsIt) {
    zelk_requestMsg message(kId, 3, "T000", kBody, 1, 0, "0201");
    EXPECT_EQ(message.getMsgLen(), 76);
    EXPECT_EQ(message.getTopicLen(), 4);
    const std::string frame = message.toString();
    EXPECT_EQ(frame, exampleFrame());
    EXPECT_EQ(frame.size(), 76u);

    const auto decoded = lumo::test::MqServerPeer::decode(frame);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_FALSE(decoded[0].isMember("bad")) << decoded[0]["bad"].asString();
    EXPECT_EQ(decoded[0]["type"].asInt(), 3);
    EXPECT_EQ(decoded[0]["id"].asString(), kId);
    EXPECT_EQ(decoded[0]["topic"].asString(), "T000");
    EXPECT_EQ(decoded[0]["reply"].asInt(), 1);
    EXPECT_EQ(decoded[0]["qos"].asInt(), 0);
    EXPECT_EQ(decoded[0]["protocol"].asString(), "0201");
    EXPECT_EQ(decoded[0]["length"].asInt(), 76);
    EXPECT_EQ(decoded[0]["body_hex"].asString(), "30313233343536373839");
}

TEST(ZelkFrameTest, ParsedFrameIsWrittenBackByteForByte) {
    zelk_requestMsg parsed;
    ASSERT_EQ(zelk_requestMsg::toMsg(exampleFrame(), parsed), 0);
    EXPECT_EQ(parsed.getMagic(), "{zelk!");
    EXPECT_EQ(parsed.getMsgLen(), 76);
    EXPECT_EQ(parsed.getMsgId(), kId);
    EXPECT_EQ(parsed.getMsgType(), 3);
    EXPECT_EQ(parsed.getTopicLen(), 4);
    EXPECT_EQ(parsed.getTopic(), "T000");
    EXPECT_EQ(parsed.getReply(), 1);
    EXPECT_EQ(parsed.getQos(), 0);
    EXPECT_EQ(parsed.getProtocol(), "0201");
    EXPECT_EQ(parsed.getMsgBody(), kBody);
    EXPECT_EQ(parsed.toString(), exampleFrame());
}

TEST(ZelkFrameTest, BinaryBodiesAndEmptyBodiesSurvive) {
    const std::string binary("\x00\x01\xff{zelk!\x00", 10);
    zelk_requestMsg message(kId, 200, "news", binary, 0, 1, "0201");
    zelk_requestMsg parsed;
    ASSERT_EQ(zelk_requestMsg::toMsg(message.toString(), parsed), 0);
    EXPECT_EQ(parsed.getMsgBody(), binary);

    zelk_requestMsg empty(kId, 150, "t", "", 0, 0, "0101");
    EXPECT_EQ(empty.getMsgLen(), 63);
    ASSERT_EQ(zelk_requestMsg::toMsg(empty.toString(), parsed), 0);
    EXPECT_EQ(parsed.getMsgBody(), "");
}

TEST(ZelkFrameTest, ReadsUpperCaseHexAndAShorterLengthField) {
    zelk_requestMsg parsed;
    const std::string upper = "{zelk!0000004C" + kId +
                              "00FF"
                              "04"
                              "T000"
                              "10"
                              "0101" +
                              kBody;
    ASSERT_EQ(zelk_requestMsg::toMsg(upper, parsed), 0);
    EXPECT_EQ(parsed.getMsgLen(), 76);
    EXPECT_EQ(parsed.getMsgType(), 255);

    // A length below the text's is accepted; the body still runs to the end.
    const std::string shorter = "{zelk!00000040" + kId +
                                "0003"
                                "04"
                                "T000"
                                "10"
                                "0201" +
                                kBody;
    ASSERT_EQ(zelk_requestMsg::toMsg(shorter, parsed), 0);
    EXPECT_EQ(parsed.getMsgLen(), 64);
    EXPECT_EQ(parsed.getMsgBody(), kBody);
}

struct Malformed {
    const char* name;
    std::string frame;
};

TEST(ZelkFrameTest, MalformedFramesAreRejectedWith13) {
    const std::string head = "{zelk!0000004c" + kId;
    const Malformed cases[] = {
        {"61 bytes", exampleFrame().substr(0, 61)},
        {"62 bytes", exampleFrame().substr(0, 62)},
        {"no magic", "[zelk!0000004c" + kId +
                         "0003"
                         "04"
                         "T000"
                         "10"
                         "0201" +
                         kBody},
        {"length beyond text", "{zelk!0000004d" + kId +
                                   "0003"
                                   "04"
                                   "T000"
                                   "10"
                                   "0201" +
                                   kBody},
        {"negative length", "{zelk!ffffffff" + kId +
                                "0003"
                                "04"
                                "T000"
                                "10"
                                "0201" +
                                kBody},
        {"length not hex", "{zelk!zzzzzzzz" + kId +
                               "0003"
                               "04"
                               "T000"
                               "10"
                               "0201" +
                               kBody},
        {"length with a damaged digit", "{zelk!0000004z" + kId +
                                            "0003"
                                            "04"
                                            "T000"
                                            "10"
                                            "0201" +
                                            kBody},
        {"type with a damaged digit", head +
                                          "00z3"
                                          "04"
                                          "T000"
                                          "10"
                                          "0201" +
                                          kBody},
        {"type not hex", head +
                             "zz03"
                             "04"
                             "T000"
                             "10"
                             "0201" +
                             kBody},
        {"topic length 0", head +
                               "0003"
                               "00"
                               "T000"
                               "10"
                               "0201" +
                               kBody},
        {"topic length not hex", head +
                                     "0003"
                                     "g4"
                                     "T000"
                                     "10"
                                     "0201" +
                                     kBody},
        {"topic length beyond text", head +
                                         "0003"
                                         "ff"
                                         "T000"
                                         "10"
                                         "0201" +
                                         kBody},
        {"reply 2", head +
                        "0003"
                        "04"
                        "T000"
                        "20"
                        "0201" +
                        kBody},
        {"qos 2", head +
                      "0003"
                      "04"
                      "T000"
                      "12"
                      "0201" +
                      kBody},
        {"reply letter", head +
                             "0003"
                             "04"
                             "T000"
                             "x0"
                             "0201" +
                             kBody},
        {"protocol 0301", head +
                              "0003"
                              "04"
                              "T000"
                              "10"
                              "0301" +
                              kBody},
    };
    test::ZelkLogCapture log;
    for (const auto& entry : cases) {
        zelk_requestMsg out;
        EXPECT_EQ(zelk_requestMsg::toMsg(entry.frame, out), ZELK_BAD_MESSAGE) << entry.name;
    }
    // Only the conversion and position errors are logged.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 2);
    EXPECT_EQ(lines[0].second.rfind("zelk_client<<<<解析{zelk!", 0), 0u) << lines[0].second;
    EXPECT_NE(lines[0].second.find("发生错误，错误原因："), std::string::npos);
    EXPECT_NE(lines[1].second.find("bad lexical cast"), std::string::npos) << lines[1].second;
}

TEST(ZelkFrameTest, ALoginFrameThatFailsToParseIsLoggedWithoutItsBody) {
    test::ZelkLogCapture log;
    const std::string broken = "{zelk!0000004c" + kId +
                               "0001"
                               "04"
                               "T000"
                               "x0"
                               "0201"
                               "password!!";
    zelk_requestMsg out;
    EXPECT_EQ(zelk_requestMsg::toMsg(broken, out), ZELK_BAD_MESSAGE);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].second.find("password"), std::string::npos);
    EXPECT_EQ(log.debugText().find("password"), std::string::npos);
}

TEST(ZelkFrameTest, RefusesTopicsAndTypesThatDoNotFitAFrame) {
    EXPECT_THROW(zelk_requestMsg(150, std::string(256, 't'), "", 0, 0, "0101"), std::invalid_argument);
    EXPECT_THROW(zelk_requestMsg(0x10000, "t", "", 0, 0, "0101"), std::invalid_argument);
    EXPECT_THROW(zelk_requestMsg(-1, "t", "", 0, 0, "0101"), std::invalid_argument);

    zelk_requestMsg widest(0xFFFF, std::string(255, 't'), "b", 0, 0, "0101");
    zelk_requestMsg parsed;
    ASSERT_EQ(zelk_requestMsg::toMsg(widest.toString(), parsed), 0);
    EXPECT_EQ(parsed.getTopic(), std::string(255, 't'));
    EXPECT_EQ(parsed.getMsgType(), 0xFFFF);

    // Setters cannot smuggle one into the stream either.
    widest.setTopic(std::string(300, 't'));
    EXPECT_THROW(widest.toString(), std::invalid_argument);
}

TEST(ZelkFrameTest, SettersDoNotRecomputeTheLength) {
    zelk_requestMsg message(kId, 150, "t", "abc", 0, 0, "0101");
    message.setMsgBody("abcdef");
    EXPECT_EQ(message.toString().substr(6, 8), "00000042");
    message.setMsgLen(69);
    EXPECT_EQ(message.toString().substr(6, 8), "00000045");
}

TEST(ZelkFrameTest, NewMessagesGetFreshLowerCaseIds) {
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        const std::string id = zelk_requestMsg(150, "t", "", 0, 0, "0101").getMsgId();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
}

TEST(ZelkFrameTest, LogTextCutsTheBodyAtZeroAndHidesLoginBodiesAndTickets) {
    zelk_requestMsg message(kId, 150, "t", std::string("你好\0secret", 13), 0, 0, "0101");
    EXPECT_EQ(message.toLogString(), message.toString().substr(0, 63) + "你好");

    zelk_requestMsg login(kId, 1, "T000", "user\x12password-in-here", 0, 0, "0201");
    const std::string text = login.toLogString();
    EXPECT_EQ(text.find("password-in-here"), std::string::npos);
    EXPECT_EQ(text.substr(0, 66), login.toString().substr(0, 66));

    zelk_requestMsg userInfo(kId, 100, "lumo-pavo-userInfo", R"({"userInfo":{"sso_tgt":"TGT-77","uid":"u1"}})", 0, 0,
                             "0101");
    EXPECT_EQ(userInfo.toLogString(),
              userInfo.toString().substr(0, 80) + R"({"userInfo":{"sso_tgt":"***","uid":"u1"}})");
}

TEST(ZelkFrameTest, CopiesCarryEveryField) {
    zelk_requestMsg message(kId, 3, "T000", kBody, 1, 1, "0201");
    message.setMagic("{zelk?");
    const zelk_requestMsg copy = message;
    zelk_requestMsg assigned;
    assigned = copy;
    EXPECT_EQ(assigned.toString(), message.toString());
}

}  // namespace
}  // namespace ZELK
