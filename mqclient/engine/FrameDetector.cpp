#include "mqclient/engine/FrameDetector.h"

#include <string>

#include "mqclient/engine/ZLSession.h"
#include "mqclient/util/FrameLog.h"
#include "mqclient/util/TextFields.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"

namespace ZELK {
namespace {

constexpr char kMagic[] = "{zelk!";
constexpr int kMagicLen = 6;
constexpr int kLengthHeader = 14;
// Frames below this size are cut into the session's kept scratch.
constexpr int kFixedFrameBuffer = 163840;

}  // namespace

int getFrameLength(std::string_view text) {
    if (text.size() <= static_cast<size_t>(kMagicLen) || text.substr(0, kMagicLen) != kMagic) {
        return 0;
    }
    return parseHexField(text.substr(kMagicLen, 8)).value_or(0);
}

int detectMessage(ZLSession& session, zelk_requestMsg& out) {
    ZLRingBuffer& input = session.input();
    if (input.size() == 0) {
        return ZELK_NO_DATA;
    }
    const bool debug = zelkLogEnabled(ZLOG_DEBUG);
    if (!input.skipTo(kMagic, kMagicLen)) {
        if (debug) {
            zelkLog(ZLOG_DEBUG, session.logPrefix() + "没有找到消息头，探测结束");
        }
        return ZELK_NO_DATA;
    }
    if (debug) {
        zelkDebugOutput(session.logPrefix() + "检测是否有完整的消息");
    }
    char header[kLengthHeader];
    if (!input.peek(header, kLengthHeader)) {
        if (debug) {
            zelkLog(ZLOG_DEBUG, session.logPrefix() + "消息不完整，探测结束");
        }
        return ZELK_NO_DATA;
    }
    const int length = getFrameLength(std::string_view(header, kLengthHeader));
    if (length < zelk_requestMsg::kHeaderSize || length >= input.capacity()) {
        // No frame can have this length, and waiting for it could never end:
        // step over this magic and look for the next one.
        zelkLog(ZLOG_ERROR, session.logPrefix() + "消息长度不正确：" + std::string(header, kLengthHeader));
        input.drop(1);
        return ZELK_BAD_MESSAGE;
    }
    if (!input.hasBytes(length)) {
        if (debug) {
            zelkLog(ZLOG_DEBUG, session.logPrefix() + "消息不完整，探测结束");
        }
        return ZELK_NO_DATA;
    }
    std::string large;
    std::string& frame = length < kFixedFrameBuffer ? session.frameScratch() : large;
    frame.resize(length);
    if (session.take(frame.data(), length) != ZELK_OK) {
        zelkLog(ZLOG_ERROR, session.logPrefix() + "消息长度不正确：" + frameLogText(frame));
        return ZELK_BAD_MESSAGE;
    }
    if (zelk_requestMsg::toMsg(frame, out) != ZELK_OK) {
        zelkLog(ZLOG_ERROR, session.logPrefix() + "消息格式不正确：" + frameLogText(frame));
        return ZELK_BAD_MESSAGE;
    }
    // Online-user requests and their kin come often and tell little.
    if (debug && frame.find("0904T000") == std::string::npos && frame.find("0504T000") == std::string::npos) {
        zelkLog(ZLOG_DEBUG, session.logPrefix() + "消息格式正确：" + out.toLogString());
    }
    return ZELK_OK;
}

}  // namespace ZELK
