#include "service/speech/CloudSpeechEngine.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "common/log/LogFront.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CloudWebsocket.h"

using Poco::Net::WebSocket;

namespace {

// Frame flags as the wire has them: the final bit 0x80 and the opcode.
constexpr int kFin = WebSocket::FRAME_FLAG_FIN;
constexpr int kTextStart = WebSocket::FRAME_OP_TEXT;         // 0x01: first fragment of a text message
constexpr int kMiddle = WebSocket::FRAME_OP_CONT;            // 0x00
constexpr int kLast = kFin | WebSocket::FRAME_OP_CONT;       // 0x80
constexpr int kWholeText = kFin | WebSocket::FRAME_OP_TEXT;  // 0x81

constexpr char kEndMarker[] = R"({"end": true})";

}  // namespace

CloudSpeechEngine::CloudSpeechEngine(std::unique_ptr<WebSocket> socket) : _socket(std::move(socket)) {}

CloudSpeechEngine::~CloudSpeechEngine() { Close(); }

int CloudSpeechEngine::SendAudio(const std::uint8_t* bytes, int length) {
    std::lock_guard lock(_sendMutex);
    if (_closing) return 0;
    try {
        return _socket->sendFrame(bytes, length, WebSocket::FRAME_BINARY);
    } catch (const Poco::Net::NetException& e) {
        // The send task counts Windows socket errors.
        throw Poco::Net::NetException(e.displayText(), SocketErrorCode(e));
    }
}

bool CloudSpeechEngine::StartReceiving() {
    if (_receiveThread.HasThreads() || _closing) return true;
    try {
        _receiveThread.Start([this] { ReceiveLoop(); });
    } catch (const std::system_error& e) {
        Log::Error("websocket receive thread: ", e.what());
        return false;
    }
    return true;
}

void CloudSpeechEngine::StopReceiving() { SetClosing(); }

void CloudSpeechEngine::SetClosing() {
    {
        std::lock_guard lock(_closingMutex);
        _closing = true;
    }
    _closingChanged.notify_all();
}

void CloudSpeechEngine::Close() {
    {
        std::lock_guard lock(_sendMutex);
        if (!_socket) return;
        SetClosing();
        try {
            _socket->setBlocking(false);
            _socket->sendFrame(kEndMarker, static_cast<int>(std::strlen(kEndMarker)), kWholeText);
            _socket->shutdown();  // the close frame, status 1000
        } catch (const Poco::Exception& e) {
            Log::Info("websocket close exception:", SocketErrorCode(e));
        }
        try {
            _socket->shutdownReceive();  // ends a pending read
        } catch (const Poco::Exception&) {
        }
    }
    if (!_receiveThread.OnOwnThread()) _receiveThread.Stop();
    std::lock_guard lock(_sendMutex);
    try {
        _socket->close();
    } catch (const Poco::Exception&) {
    }
    _socket.reset();
}

void CloudSpeechEngine::ReceiveLoop() {
    std::vector<char> frame(kFrameBufferBytes);
    while (!_closing) {
        int flags = 0;
        int length = 0;
        std::fill(frame.begin(), frame.end(), 0);
        try {
            length = _socket->receiveFrame(frame.data(), kFrameBufferBytes, flags);
        } catch (const Poco::Exception& e) {
            const int code = SocketErrorCode(e);
            if (code == 10060 || code == 10035) continue;  // silence: read again
            if (_closing) break;
            Log::Info("websocket receive exception:", code, " msg: ", e.displayText());
            ReportBroken();
            break;
        }
        const int opcode = flags & WebSocket::FRAME_OP_BITMASK;
        if (opcode == WebSocket::FRAME_OP_PING) {
            std::lock_guard lock(_sendMutex);
            try {
                if (!_closing) _socket->sendFrame(frame.data(), length, kFin | WebSocket::FRAME_OP_PONG);
            } catch (const Poco::Exception& e) {
                Log::Info("websocket pong: ", e.displayText());
            }
            continue;
        }
        if (opcode == WebSocket::FRAME_OP_CLOSE || (length == 0 && flags == 0)) {
            if (_closing) break;
            Log::Info("websocket closed by the service");
            ReportBroken();
            break;
        }
        if (length > 0) OnWebsocketFrame(frame.data(), flags, length);
    }
}

void CloudSpeechEngine::ReportBroken() {
    // One request: a restart asked too soon after the last one waits for
    // its turn instead of being dropped. The thread then waits for the
    // close without reading the dead socket in a loop.
    CaptionForwarding::PostRecognizerCode(10);
    std::unique_lock lock(_closingMutex);
    _closingChanged.wait(lock, [this] { return _closing.load(); });
}

void CloudSpeechEngine::OnWebsocketFrame(const char* bytes, int flags, int length) {
    const auto size = static_cast<std::size_t>(length);
    switch (flags) {
        case kTextStart:
            _assembly.assign(bytes, bytes + size);
            _assembling = true;
            return;
        case kMiddle:
        case kLast:
            if (!_assembling) {
                Log::Info("websocket continuation without its first fragment dropped");
                return;
            }
            if (_assembly.size() + size > kAssemblyBytes) {
                Log::Info("websocket message over ", kAssemblyBytes, " bytes dropped");
                _assembling = false;
                _assembly.clear();
                return;
            }
            _assembly.insert(_assembly.end(), bytes, bytes + size);
            if (flags == kLast) {
                _assembling = false;
                PostText(_assembly.data(), _assembly.size());
                _assembly.clear();
            }
            return;
        case kWholeText:
            PostText(bytes, size);
            return;
        default:
            return;  // binary and control frames carry no captions
    }
}

void CloudSpeechEngine::PostText(const char* bytes, std::size_t length) {
    const std::string text(bytes, strnlen(bytes, length));
    CaptionForwarding::Post(CaptionForwarding::kResultText,
                            std::make_unique<RecognizerResultEventArgs>(text, false, 0));
}
