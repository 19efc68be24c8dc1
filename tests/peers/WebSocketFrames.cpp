#include "tests/peers/WebSocketFrames.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace lumo::test {

using Poco::Net::WebSocket;

ReadFrame ReceiveFrame(WebSocket& socket, std::vector<char>& buffer) {
    ReadFrame frame;
    int flags = 0;
    int length = 0;
    try {
        length = socket.receiveFrame(buffer.data(), static_cast<int>(buffer.size()), flags);
    } catch (const Poco::TimeoutException&) {
        frame.outcome = ReadFrame::kIdle;
        return frame;
    } catch (const Poco::Exception&) {
        return frame;
    }
    if (length == 0 && flags == 0) return frame;
    frame.outcome = ReadFrame::kFrame;
    frame.opcode = flags & WebSocket::FRAME_OP_BITMASK;
    frame.payload.assign(buffer.data(), static_cast<std::size_t>(std::max(0, length)));
    return frame;
}

void SendTextFragments(WebSocket& socket, const std::string& text, const std::vector<int>& firstSizes) {
    int sent = 0;
    for (std::size_t i = 0; i < firstSizes.size(); ++i) {
        socket.sendFrame(text.data() + sent, firstSizes[i],
                         i == 0 ? WebSocket::FRAME_OP_TEXT : WebSocket::FRAME_OP_CONT);
        sent += firstSizes[i];
    }
    socket.sendFrame(text.data() + sent, static_cast<int>(text.size()) - sent,
                     static_cast<int>(WebSocket::FRAME_FLAG_FIN) | WebSocket::FRAME_OP_CONT);
}

}  // namespace lumo::test
