#include "tests/peers/SpeechPeer.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/WebSocket.h>

#include <sstream>
#include <thread>

#include "tests/peers/WebSocketFrames.h"

namespace lumo::test {

using Poco::Net::WebSocket;

SpeechPeer::SpeechPeer(Script script) : _script(std::move(script)) {
    _http.route("/ast", [this](HttpPeer::Request& request, HttpPeer::Response& response, PeerRequest&, int) {
        Serve(request, response);
    });
}

SpeechPeer::~SpeechPeer() { _stopping = true; }

std::string SpeechPeer::host() const { return "127.0.0.1:" + std::to_string(_http.port()); }

std::vector<int> SpeechPeer::frameSizes() const {
    std::lock_guard lock(_lock);
    return _frameSizes;
}

std::string SpeechPeer::Result(const std::vector<std::string>& words, const std::string& type) {
    Poco::JSON::Array::Ptr ws = new Poco::JSON::Array;
    for (const std::string& word : words) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("w", word);
        entry->set("wp", word == "，" ? "p" : "n");
        Poco::JSON::Array::Ptr cw = new Poco::JSON::Array;
        cw->add(entry);
        Poco::JSON::Object::Ptr slot = new Poco::JSON::Object;
        slot->set("cw", cw);
        ws->add(slot);
    }
    Poco::JSON::Object::Ptr sentence = new Poco::JSON::Object;
    sentence->set("ws", ws);
    Poco::JSON::Array::Ptr rt = new Poco::JSON::Array;
    rt->add(sentence);
    Poco::JSON::Object::Ptr st = new Poco::JSON::Object;
    st->set("type", type);
    st->set("rt", rt);
    Poco::JSON::Object::Ptr cn = new Poco::JSON::Object;
    cn->set("st", st);
    Poco::JSON::Object root;
    root.set("cn", cn);
    std::ostringstream text;
    root.stringify(text);
    return text.str();
}

void SpeechPeer::Serve(HttpPeer::Request& request, HttpPeer::Response& response) {
    WebSocket socket(request, response);
    socket.setReceiveTimeout(Poco::Timespan(0, 100000));
    if (_script.silent) {
        while (!_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    const std::string opening = "sid-test";
    socket.sendFrame(opening.data(), static_cast<int>(opening.size()));
    bool answered = false;
    std::vector<char> buffer(16384);
    while (!_stopping) {
        const ReadFrame frame = ReceiveFrame(socket, buffer);
        if (frame.outcome == ReadFrame::kIdle) continue;
        if (frame.outcome == ReadFrame::kGone || frame.opcode == WebSocket::FRAME_OP_CLOSE) return;
        if (frame.opcode == WebSocket::FRAME_OP_TEXT) {
            if (frame.payload == R"({"end": true})") _gotEnd = true;
            continue;
        }
        {
            std::lock_guard lock(_lock);
            _frameSizes.push_back(static_cast<int>(frame.payload.size()));
        }
        if (answered) continue;
        answered = true;
        for (const std::string& result : _script.results) {
            if (_script.fragmented) {
                SendTextFragments(socket, result, {static_cast<int>(result.size() / 2)});
            } else {
                socket.sendFrame(result.data(), static_cast<int>(result.size()));
            }
        }
    }
}

}  // namespace lumo::test
