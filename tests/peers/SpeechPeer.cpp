#include "tests/peers/SpeechPeer.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>

#include <sstream>
#include <thread>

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
        int flags = 0;
        int length = 0;
        try {
            length = socket.receiveFrame(buffer.data(), static_cast<int>(buffer.size()), flags);
        } catch (const Poco::TimeoutException&) {
            continue;
        } catch (const Poco::Exception&) {
            return;
        }
        const int opcode = flags & WebSocket::FRAME_OP_BITMASK;
        if (length == 0 && opcode != WebSocket::FRAME_OP_TEXT) return;
        if (opcode == WebSocket::FRAME_OP_CLOSE) return;
        if (opcode == WebSocket::FRAME_OP_TEXT) {
            if (std::string(buffer.data(), static_cast<std::size_t>(length)) == R"({"end": true})") _gotEnd = true;
            continue;
        }
        {
            std::lock_guard lock(_lock);
            _frameSizes.push_back(length);
        }
        if (answered) continue;
        answered = true;
        for (const std::string& result : _script.results) {
            if (_script.fragmented) {
                const std::size_t half = result.size() / 2;
                socket.sendFrame(result.data(), static_cast<int>(half), WebSocket::FRAME_OP_TEXT);
                socket.sendFrame(result.data() + half, static_cast<int>(result.size() - half),
                                 static_cast<int>(WebSocket::FRAME_FLAG_FIN) | WebSocket::FRAME_OP_CONT);
            } else {
                socket.sendFrame(result.data(), static_cast<int>(result.size()));
            }
        }
    }
}

}  // namespace lumo::test
