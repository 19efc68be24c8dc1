#include "service/windows/SpeechProbe.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/app/CodePage.h"
#include "common/log/LogFront.h"

using Poco::Net::WebSocket;

namespace {

// Connecting, the upgrade's answer and the opening frame each get this long.
constexpr int kSocketTimeoutSeconds = 3;
constexpr int kSendTimeoutMs = 200;
constexpr int kFramePauseMs = 30;
// Results still on their way when the last frame has left.
constexpr int kTailMs = 2000;
// The network's round trip does not shrink with a faster pace.
constexpr int kShortestTailMs = 1000;
// Frame flags as the wire has them: the final bit 0x80 and the opcode.
constexpr int kFin = WebSocket::FRAME_FLAG_FIN;
constexpr int kFinBinary = kFin | WebSocket::FRAME_OP_BINARY;      // 0x82
constexpr int kFinText = kFin | WebSocket::FRAME_OP_TEXT;          // 0x81
constexpr int kTextStart = WebSocket::FRAME_OP_TEXT;               // 0x01
constexpr int kFinContinuation = kFin | WebSocket::FRAME_OP_CONT;  // 0x80

// "name:port" or "name" (port 80).
std::pair<std::string, Poco::UInt16> HostAndPort(const std::string& host) {
    const auto colon = host.rfind(':');
    if (colon == std::string::npos) return {host, 80};
    return {host.substr(0, colon), static_cast<Poco::UInt16>(std::stoi(host.substr(colon + 1)))};
}

// The bytes up to the first zero byte, never past `length`.
std::string TextOf(const char* data, std::size_t length) { return std::string(data, strnlen(data, length)); }

// Member `name` of `object` as the kind T, or null.
template <class T>
typename T::Ptr Member(const Poco::JSON::Object::Ptr& object, const char* name) {
    if (object.isNull() || !object->has(name)) return nullptr;
    const Poco::Dynamic::Var value = object->get(name);
    if (value.type() != typeid(typename T::Ptr)) return nullptr;
    return value.extract<typename T::Ptr>();
}

template <class T>
typename T::Ptr Element(const Poco::JSON::Array::Ptr& array, unsigned index) {
    const Poco::Dynamic::Var value = array->get(index);
    if (value.type() != typeid(typename T::Ptr)) return nullptr;
    return value.extract<typename T::Ptr>();
}

std::string TextOfMember(const Poco::JSON::Object::Ptr& object, const char* name) {
    try {
        return object->get(name).convert<std::string>();
    } catch (const Poco::Exception&) {
        return {};
    }
}

}  // namespace

SpeechProbe::SpeechProbe(SpeechAccount account, std::filesystem::path recording, const std::atomic<bool>& stop,
                         int pacePercent)
    : _account(std::move(account)), _recording(std::move(recording)), _stop(stop), _pacePercent(pacePercent) {}

SpeechProbe::~SpeechProbe() {
    StopReceiving();
    CloseSpeechSocket();
}

int SpeechProbe::Pause(int designMs) const { return designMs * _pacePercent / 100; }

std::shared_ptr<WebSocket> SpeechProbe::Socket() const {
    std::lock_guard lock(_socketLock);
    return _socket;
}

bool SpeechProbe::HasSocket() const { return Socket() != nullptr; }

void SpeechProbe::ConnectSpeechSocket() {
    const auto [host, port] = HostAndPort(_account.host);
    Poco::Net::HTTPClientSession session(host, port);
    session.setTimeout(Poco::Timespan(kSocketTimeoutSeconds, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET,
                                   "/ast?lang=cn&codec=pcm_s16le&bitrate=16000&authString=" + BuildAuthString(_account),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    Poco::Net::HTTPResponse response;
    auto socket = std::make_shared<WebSocket>(session, request, response);
    socket->setBlocking(true);
    socket->setKeepAlive(true);
    socket->setReceiveTimeout(Poco::Timespan(kSocketTimeoutSeconds, 0));
    // The service's opening message (its session id); not examined.
    std::vector<char> opening(kReceiveBufferBytes);
    int flags = 0;
    socket->receiveFrame(opening.data(), static_cast<int>(opening.size()), flags);
    socket->setSendTimeout(Poco::Timespan(0, kSendTimeoutMs * 1000));
    std::lock_guard lock(_socketLock);
    _socket = std::move(socket);
}

int SpeechProbe::StreamTestAudio() {
    _receiveThread.Stop();
    _receiveStop = false;
    _receiveThread.Rearm();
    _receiveThread.Start([this] { ReceiveLoop(); });

    std::ifstream file(_recording, std::ios::binary);
    if (!file) {
        Log::Warning("speech test: no test recording ", _recording.string());
        CloseSpeechSocket();
        return 0;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    _framesToSend = static_cast<int>((size + kFrameBytes - 1) / kFrameBytes);

    auto pauseUnlessStopped = [this](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!_stop && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    bool broken = false;
    char frame[kFrameBytes];
    for (int i = 0; i < _framesToSend && !broken; ++i) {
        if (_stop) {
            CloseSpeechSocket();
            return 0;
        }
        file.read(frame, kFrameBytes);
        const int length = static_cast<int>(file.gcount());
        {
            std::lock_guard lock(_socketLock);
            if (_socket) {
                try {
                    _socket->sendFrame(frame, length, kFinBinary);
                } catch (const Poco::TimeoutException&) {
                    ++_sendTimeouts;
                } catch (const Poco::Exception& e) {
                    Log::Warning("speech test: sending ended: ", e.code(), " ", e.displayText());
                    broken = true;
                }
            }
        }
        if (broken) break;
        ++_framesSent;
        pauseUnlessStopped(Pause(kFramePauseMs));
    }
    if (!broken) {
        pauseUnlessStopped(std::max(Pause(kTailMs), kShortestTailMs));
        _streamDone = true;
    }
    CloseSpeechSocket();
    if (_stop) return 0;
    _score = ScoreRecognition(kReferenceText);
    return _score;
}

void SpeechProbe::CloseSpeechSocket() {
    Log::Debug("closeSocket-----start");
    {
        std::lock_guard lock(_socketLock);
        if (_socket) {
            try {
                static const char kEnd[] = "{\"end\": true}";
                _socket->sendFrame(kEnd, sizeof kEnd - 1, kFinText);
                _socket->shutdown();
                // Also wakes the receive thread, which holds its own reference.
                static_cast<Poco::Net::StreamSocket&>(*_socket).shutdown();
            } catch (const Poco::Exception&) {
                // The connection is gone already; nothing more to tell it.
            }
            _socket.reset();
        }
    }
    Log::Debug("closeSocket-----end");
}

void SpeechProbe::StopReceiving() {
    _receiveStop = true;
    if (const auto socket = Socket()) {
        try {
            static_cast<Poco::Net::StreamSocket&>(*socket).shutdownReceive();
        } catch (const Poco::Exception&) {
        }
    }
    _receiveThread.Stop();
}

void SpeechProbe::ReceiveLoop() {
    std::vector<char> buffer(kReceiveBufferBytes);
    while (!_stop && !_receiveStop) {
        const auto socket = Socket();
        if (!socket) return;
        std::fill(buffer.begin(), buffer.end(), 0);
        int flags = 0;
        int length = 0;
        try {
            length = socket->receiveFrame(buffer.data(), static_cast<int>(buffer.size()), flags);
        } catch (const Poco::TimeoutException&) {
            continue;
        } catch (const Poco::Exception& e) {
            if (!_receiveStop) Log::Debug("speech test: receiving ended: ", e.displayText());
            return;
        }
        if (length <= 0 || (flags & WebSocket::FRAME_OP_BITMASK) == WebSocket::FRAME_OP_CLOSE) return;
        OnSocketFrame(buffer.data(), flags, length);
    }
}

void SpeechProbe::OnSocketFrame(const char* data, int flags, int length) {
    if (_streamDone || length <= 0) return;
    std::string message;
    if (flags == kTextStart) {
        _reassembly.assign(data, data + length);
        _fragmentStarted = true;
        return;
    }
    if (flags == kFinContinuation) {
        if (!_fragmentStarted) {
            Log::Warning("speech test: a continuation frame without its start is dropped (", length, " bytes)");
            return;
        }
        _fragmentStarted = false;
        if (_reassembly.size() + static_cast<std::size_t>(length) > kReassemblyBytes) {
            Log::Warning("speech test: a fragmented message above ", kReassemblyBytes, " bytes is dropped");
            return;
        }
        _reassembly.insert(_reassembly.end(), data, data + length);
        message = TextOf(_reassembly.data(), _reassembly.size());
    } else {
        message = TextOf(data, static_cast<std::size_t>(length));
    }
    AppendRecognizedWords(lumo::app::Utf8ToAnsi(message));
}

void SpeechProbe::AppendRecognizedWords(const std::string& message) {
    Poco::JSON::Object::Ptr root;
    try {
        const Poco::Dynamic::Var parsed = Poco::JSON::Parser().parse(message);
        if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) return;
        root = parsed.extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Exception&) {
        Log::Debug("speech test: a result that is not JSON is skipped");
        return;
    }
    const auto st = Member<Poco::JSON::Object>(Member<Poco::JSON::Object>(root, "cn"), "st");
    if (st.isNull() || !st->has("type") || TextOfMember(st, "type") != "0") return;
    const auto rt = Member<Poco::JSON::Array>(st, "rt");
    if (rt.isNull()) return;
    std::string words;
    for (unsigned i = 0; i < rt->size(); ++i) {
        const auto ws = Member<Poco::JSON::Array>(Element<Poco::JSON::Object>(rt, i), "ws");
        if (ws.isNull()) continue;
        for (unsigned j = 0; j < ws->size(); ++j) {
            const auto cw = Member<Poco::JSON::Array>(Element<Poco::JSON::Object>(ws, j), "cw");
            if (cw.isNull()) continue;
            for (unsigned k = 0; k < cw->size(); ++k) {
                const auto word = Element<Poco::JSON::Object>(cw, k);
                if (word.isNull() || !word->has("w") || !word->has("wp")) continue;
                if (TextOfMember(word, "wp") == "n") words += TextOfMember(word, "w");
            }
        }
    }
    std::lock_guard lock(_textLock);
    _recognized += words;
}

int SpeechProbe::ScoreRecognition(const std::string& reference) const {
    const std::string recognized = RecognizedText();
    if (recognized.empty() || reference.empty()) return 0;
    const long long n = static_cast<long long>(recognized.size());
    const long long m = static_cast<long long>(reference.size());
    const long long k = recognized.find(reference) != std::string::npos ? 1 : 0;
    const long long score = (n - k) * 100 / m;
    return static_cast<int>(std::clamp<long long>(score, 0, 100));
}

std::string SpeechProbe::RecognizedText() const {
    std::lock_guard lock(_textLock);
    return _recognized;
}
