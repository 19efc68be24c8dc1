#include "mqclient/util/FrameLog.h"

#include "common/log/LogSecrets.h"
#include "mqclient/command/MsgTypes.h"
#include "mqclient/util/TextFields.h"

namespace ZELK {

std::string frameLogText(const std::string& frame) {
    constexpr size_t kTypeAt = 50;
    constexpr size_t kTopicLenAt = 54;
    if (frame.size() > kTypeAt && parseHexField(frame.substr(kTypeAt, 4)) == kLoginMsgType) {
        return frame.substr(0, kTopicLenAt) + "******";
    }
    return log_mask_secrets(frame);
}

}  // namespace ZELK
