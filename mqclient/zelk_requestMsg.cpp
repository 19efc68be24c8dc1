#include "mqclient/zelk_requestMsg.h"

#include <stdexcept>

#include "common/log/LogSecrets.h"
#include "mqclient/command/MsgTypes.h"
#include "mqclient/util/CodePage.h"
#include "mqclient/util/FrameLog.h"
#include "mqclient/util/TextFields.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"

namespace ZELK {
namespace {

constexpr const char* kMagic = "{zelk!";
constexpr const char* kMaskedBody = "******";

void checkFrameFields(int msgType, const std::string& topic) {
    if (topic.size() > static_cast<size_t>(zelk_requestMsg::kMaxTopicLen)) {
        throw std::invalid_argument("topic of " + std::to_string(topic.size()) + " bytes: at most 255 fit a frame");
    }
    if (msgType < 0 || msgType > zelk_requestMsg::kMaxMsgType) {
        throw std::invalid_argument("message type " + std::to_string(msgType) + " outside 0..0xFFFF");
    }
}

}  // namespace

zelk_requestMsg::zelk_requestMsg(const std::string& id, int type, const std::string& topicName, const std::string& body,
                                 int replyFlag, int qosLevel, const std::string& protocolCode)
    : zelk_msg(id, type, body),
      topicLen(static_cast<int>(topicName.size())),
      topic(topicName),
      reply(replyFlag),
      qos(qosLevel),
      protocol(protocolCode) {
    checkFrameFields(type, topicName);
    msgLen = kHeaderSize + static_cast<int>(topicName.size() + body.size());
}

zelk_requestMsg::zelk_requestMsg(int type, const std::string& topicName, const std::string& body, int replyFlag,
                                 int qosLevel, const std::string& protocolCode)
    : zelk_requestMsg(createMsgId(), type, topicName, body, replyFlag, qosLevel, protocolCode) {}

std::string zelk_requestMsg::frameWith(const std::string& body) const {
    checkFrameFields(msgType, topic);
    std::string frame;
    frame.reserve(kHeaderSize + topic.size() + body.size());
    frame += magic;
    frame += toHexField(msgLen, 8);
    frame += msgId;
    frame += toHexField(msgType, 4);
    frame += toHexField(static_cast<int>(topic.size()), 2);
    frame += topic;
    frame += intToString(reply);
    frame += intToString(qos);
    frame += protocol;
    frame += body;
    return frame;
}

std::string zelk_requestMsg::toString() const { return frameWith(msgBody); }

std::string zelk_requestMsg::toLogString() const {
    return frameWith(msgType == kLoginMsgType ? kMaskedBody : log_mask_secrets(utf8ToAnsi(msgBody)));
}

int zelk_requestMsg::toMsg(const std::string& frame, zelk_requestMsg& out) {
    try {
        if (frame.size() < static_cast<size_t>(kHeaderSize)) {
            return ZELK_BAD_MESSAGE;
        }
        out.magic = frame.substr(0, 6);
        if (out.magic != kMagic) {
            return ZELK_BAD_MESSAGE;
        }
        const auto msgLen = parseHexField(frame.substr(6, 8));
        if (!msgLen) {
            return ZELK_BAD_MESSAGE;
        }
        out.msgLen = *msgLen;
        if (static_cast<uint32_t>(out.msgLen) > frame.size()) {
            return ZELK_BAD_MESSAGE;
        }
        out.msgId = frame.substr(14, 36);
        const auto msgType = parseHexField(frame.substr(50, 4));
        if (!msgType) {
            return ZELK_BAD_MESSAGE;
        }
        out.msgType = *msgType;
        const auto topicLen = parseHexField(frame.substr(54, 2));
        if (!topicLen) {
            return ZELK_BAD_MESSAGE;
        }
        out.topicLen = *topicLen;
        if (out.topicLen < 1 || out.topicLen > kMaxTopicLen) {
            return ZELK_BAD_MESSAGE;
        }
        size_t at = 56;
        out.topic = frame.substr(at, out.topicLen);
        at += out.topicLen;
        out.reply = stringToInt(frame.substr(at, 1));
        if (out.reply != 0 && out.reply != 1) {
            return ZELK_BAD_MESSAGE;
        }
        at += 1;
        out.qos = stringToInt(frame.substr(at, 1));
        if (out.qos != 0 && out.qos != 1) {
            return ZELK_BAD_MESSAGE;
        }
        at += 1;
        out.protocol = frame.substr(at, 4);
        if (out.protocol != "0101" && out.protocol != "0201") {
            return ZELK_BAD_MESSAGE;
        }
        at += 4;
        out.msgBody = frame.substr(at);
        return ZELK_OK;
    } catch (const std::exception& error) {
        zelkLog(ZLOG_ERROR, zelkFormat("解析%1%发生错误，错误原因：%2%", frameLogText(frame), error.what()));
    } catch (...) {
        zelkLog(ZLOG_ERROR, zelkFormat("解析%1%发生未知错误", frameLogText(frame)));
    }
    return ZELK_BAD_MESSAGE;
}

}  // namespace ZELK
