#pragma once

#include <Poco/Net/WebSocket.h>

#include <string>
#include <vector>

namespace lumo::test {

// The frame loop that the speech peers share: one read bounded by the
// socket's receive time-out, and a text sent in fragments.
struct ReadFrame {
    enum Outcome { kFrame, kIdle, kGone } outcome = kGone;
    int opcode = 0;
    std::string payload;
};
// kIdle when the time-out passed without a frame, kGone when the client
// went away or the connection broke.
ReadFrame ReceiveFrame(Poco::Net::WebSocket& socket, std::vector<char>& buffer);

// The text in fragments: the first ones of these sizes, the rest last.
void SendTextFragments(Poco::Net::WebSocket& socket, const std::string& text, const std::vector<int>& firstSizes);

}  // namespace lumo::test
