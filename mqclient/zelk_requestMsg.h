#pragma once

#include <string>

#include "mqclient/zelk_msg.h"

namespace ZELK {

// A message addressed to a topic, and its text frame:
//   "{zelk!" | msgLen %08x | id (36) | type %04x | topic length %02x | topic |
//   reply digit | qos digit | protocol (4) | body
// The fixed part is 62 bytes, so msgLen = 62 + topic length + body length.
// Protocol "0201" marks a serialised schema body, "0101" a plain-text body.
class ZELK_API zelk_requestMsg : public zelk_msg {
public:
    static constexpr int kHeaderSize = 62;
    static constexpr int kMaxTopicLen = 255;
    static constexpr int kMaxMsgType = 0xFFFF;

    zelk_requestMsg() = default;
    // Throw std::invalid_argument for a topic over 255 bytes or a type outside
    // 0..0xFFFF: the frame has no room for them.
    zelk_requestMsg(const std::string& id, int type, const std::string& topicName, const std::string& body,
                    int replyFlag, int qosLevel, const std::string& protocolCode);
    // The same with a new id; the form hosts use to publish.
    zelk_requestMsg(int type, const std::string& topicName, const std::string& body, int replyFlag, int qosLevel,
                    const std::string& protocolCode);
    zelk_requestMsg(const zelk_requestMsg&) = default;
    zelk_requestMsg(zelk_requestMsg&&) = default;
    zelk_requestMsg& operator=(const zelk_requestMsg&) = default;
    zelk_requestMsg& operator=(zelk_requestMsg&&) = default;
    ~zelk_requestMsg() override = default;

    void setMsgLen(int value) override { msgLen = value; }
    int getMsgLen() override { return msgLen; }

    // Setters do not recompute msgLen or topicLen: whoever changes the topic
    // or the body of a built message sets msgLen too.
    std::string getTopic() const { return topic; }
    void setTopic(const std::string& value) { topic = value; }
    int getTopicLen() const { return topicLen; }
    void setTopicLen(int value) { topicLen = value; }
    int getReply() const { return reply; }
    void setReply(int value) { reply = value; }
    int getQos() const { return qos; }
    void setQos(int value) { qos = value; }
    std::string getProtocol() const { return protocol; }
    void setProtocol(const std::string& value) { protocol = value; }

    // The frame, msgLen as stored. Throws std::invalid_argument when setters
    // left a topic over 255 bytes or a type outside 0..0xFFFF, which would
    // break the stream for every later frame.
    std::string toString() const;

    // Parses one frame into out: 0, or 13 on any rejection (out is then
    // partly filled and to be discarded). The body runs to the end of frame.
    static int toMsg(const std::string& frame, zelk_requestMsg& out);

    // The frame for a log line: the body up to its first zero byte in the
    // local code page; the body of a login (type 1) is masked, since it
    // carries the password; tickets and tokens in other bodies are masked.
    std::string toLogString() const;

private:
    std::string frameWith(const std::string& body) const;

    int topicLen = 0;
    std::string topic;
    int reply = 0;
    int qos = 0;
    std::string protocol;
};

}  // namespace ZELK
