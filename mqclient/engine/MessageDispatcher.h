#pragma once

#include "mqclient/zelk_requestMsg.h"

namespace ZELK {

class ZLSession;

// Handles one message the server sent to a logged-in client: answers to the
// client's requests, the online-users list, other clients' online notices and
// messages published on subscribed topics (acknowledged when they ask for
// it). Runs on the detection thread, so the host's message callbacks do.
void dispatchMessage(ZLSession& session, zelk_requestMsg& message);

}  // namespace ZELK
