#include "service/messaging/MqBusinessBody.h"

#include "zelkMsg.pb.h"

std::string BuildPenStatusBody(const std::string& request) {
    ZELK::BusinessMsg message;
    ZELK::MsgHead* head = message.mutable_msghead();
    head->set_msgtype("0064");
    head->set_sourceid("lumoclient");
    head->set_destid("unknow");
    head->set_timestamp("");
    head->set_checksum("");
    message.set_type("messagePen");
    message.set_data(request);
    return message.SerializeAsString();
}

std::string ReadBusinessData(const std::string& body) {
    ZELK::BusinessMsg message;
    // A body without every required field still hands over what it holds.
    message.ParsePartialFromString(body);
    return message.data();
}
