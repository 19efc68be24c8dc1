#pragma once

#include <string>

#include "platform/window/Messages.h"

// A message-queue message for the main window: window message 1231 carries
// one of these as its owned payload (wParam), a copy per message, so the
// next message of the same topic cannot change it before it is read.
struct MqMessage {
    static constexpr platform::MessageId kWindowMessage = 1231;

    std::string type;  // "appExit", "startRecord", "messagePen", "userInfo", "course", "listenWrite"
    std::string body;
};
