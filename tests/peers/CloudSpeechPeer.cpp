#include "tests/peers/CloudSpeechPeer.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/WebSocket.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <stdexcept>

#include "tests/peers/WebSocketFrames.h"
#include "tests/support/ChildProcess.h"

namespace lumo::test {

using Poco::Net::WebSocket;

namespace {

// The service's own reading of the signature: percent-encoding as the
// client must do it, HMAC-SHA1 and Base64 straight from OpenSSL.
std::string PercentEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string HmacSha1Base64(const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &size);
    unsigned char text[64];
    const int length = EVP_EncodeBlock(text, digest, static_cast<int>(size));
    return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

class CloudSpeechPeer::Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Factory(CloudSpeechPeer& peer, bool secure) : _peer(peer), _secure(secure) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        struct Handler : Poco::Net::HTTPRequestHandler {
            Handler(CloudSpeechPeer& owner, bool tls) : peer(owner), secure(tls) {}
            void handleRequest(Poco::Net::HTTPServerRequest& request,
                               Poco::Net::HTTPServerResponse& response) override {
                peer.Serve(request, response, secure);
            }
            CloudSpeechPeer& peer;
            bool secure;
        };
        return new Handler(_peer, _secure);
    }

private:
    CloudSpeechPeer& _peer;
    const bool _secure;
};

CloudSpeechPeer::CloudSpeechPeer(Options options) : _options(std::move(options)) {
    Poco::Net::initializeSSL();
    auto params = [] {
        Poco::Net::HTTPServerParams::Ptr p = new Poco::Net::HTTPServerParams;
        p->setMaxThreads(8);
        p->setKeepAlive(false);
        return p;
    };
    Poco::Net::ServerSocket plain(Poco::Net::SocketAddress("127.0.0.1", 0));
    _plainPort = plain.address().port();
    _plain = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this, false), *_pool, plain, params());
    _plain->start();
    if (!_options.certificate.empty()) {
        Poco::Net::Context::Ptr context =
            new Poco::Net::Context(Poco::Net::Context::SERVER_USE, _options.key.string(), _options.certificate.string(),
                                   "", Poco::Net::Context::VERIFY_NONE);
        Poco::Net::SecureServerSocket secure(Poco::Net::SocketAddress("127.0.0.1", 0), 64, context);
        _securePort = secure.address().port();
        _secure = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this, true), *_pool, secure, params());
        _secure->start();
    }
}

CloudSpeechPeer::~CloudSpeechPeer() {
    _stopping = true;
    if (_secure) _secure->stopAll(true);
    _plain->stopAll(true);
    // Stopping the servers does not wait for their handlers, which use this
    // peer until they see the stop: they run on the peer's own pool.
    _pool->joinAll();
}

void CloudSpeechPeer::act(Action action) {
    Note([&] { _actions.push_back(std::move(action)); });
}

void CloudSpeechPeer::Note(const std::function<void()>& change) {
    {
        std::lock_guard lock(_lock);
        change();
    }
    _changed.notify_all();
}

std::vector<CloudSpeechPeer::Upgrade> CloudSpeechPeer::upgrades() const {
    std::lock_guard lock(_lock);
    return _upgrades;
}

int CloudSpeechPeer::sessions() const {
    std::lock_guard lock(_lock);
    return static_cast<int>(_sessionTimes.size());
}

std::vector<std::chrono::steady_clock::time_point> CloudSpeechPeer::sessionTimes() const {
    std::lock_guard lock(_lock);
    return _sessionTimes;
}

int CloudSpeechPeer::binaryFrames() const {
    std::lock_guard lock(_lock);
    return _binaryFrames;
}

std::vector<std::string> CloudSpeechPeer::controlLog() const {
    std::lock_guard lock(_lock);
    return _controlLog;
}

bool CloudSpeechPeer::waitFor(const std::function<bool(const CloudSpeechPeer&)>& done,
                              std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(*this)) {
        std::unique_lock lock(_lock);
        if (_changed.wait_until(lock,
                                std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            return done(*this);
        }
    }
    return true;
}

bool CloudSpeechPeer::Verify(const std::string& uri, std::string* timeStamp) const {
    const std::size_t at = uri.find("authString=");
    if (at == std::string::npos) return false;
    const std::size_t end = uri.find('&', at);
    const std::string auth = PercentDecode(uri.substr(at + 11, end == std::string::npos ? end : end - at - 11));
    const std::size_t comma = auth.rfind(',');
    if (comma == std::string::npos) return false;
    const std::string base = auth.substr(0, comma);
    const std::vector<std::string> fields = Split(base, ',');
    if (fields.size() != 5 || fields[0] != "v1.0" || fields[1] != _options.account.appId ||
        fields[2] != _options.account.keyId) {
        return false;
    }
    *timeStamp = fields[3];
    return auth.substr(comma + 1) == HmacSha1Base64(_options.account.secret, PercentEncode(base));
}

void CloudSpeechPeer::Serve(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                            bool secure) {
    Upgrade upgrade;
    upgrade.uri = request.getURI();
    upgrade.secure = secure;
    upgrade.signatureValid = Verify(upgrade.uri, &upgrade.timeStamp);
    Note([&] { _upgrades.push_back(upgrade); });
    if (!secure && _options.plainStatus != 0) {
        response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(_options.plainStatus));
        response.setContentLength(0);
        response.send();
        return;
    }
    if (request.getURI().rfind("/ast?", 0) != 0 || !upgrade.signatureValid) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_UNAUTHORIZED);
        response.setContentLength(0);
        response.send();
        return;
    }
    WebSocket socket(request, response);
    socket.setReceiveTimeout(Poco::Timespan(0, 50000));
    const std::string sessionId = "sid-" + std::to_string(sessions());
    socket.sendFrame(sessionId.data(), static_cast<int>(sessionId.size()));
    Note([&] { _sessionTimes.push_back(std::chrono::steady_clock::now()); });
    std::vector<char> buffer(65536);
    while (!_stopping) {
        std::deque<Action> actions;
        {
            std::lock_guard lock(_lock);
            actions.swap(_actions);
        }
        for (const Action& action : actions) {
            switch (action.kind) {
                case Action::kText:
                    socket.sendFrame(action.text.data(), static_cast<int>(action.text.size()));
                    break;
                case Action::kFragments:
                    SendTextFragments(socket, action.text, action.fragments);
                    break;
                case Action::kPing:
                    socket.sendFrame(action.text.data(), static_cast<int>(action.text.size()),
                                     static_cast<int>(WebSocket::FRAME_FLAG_FIN) | WebSocket::FRAME_OP_PING);
                    break;
                case Action::kClose:
                    socket.shutdown();
                    return;
                case Action::kReset:
                    socket.setLinger(true, 0);
                    socket.close();
                    return;
            }
        }
        const ReadFrame frame = ReceiveFrame(socket, buffer);
        if (frame.outcome == ReadFrame::kIdle) continue;
        if (frame.outcome == ReadFrame::kGone) return;
        const std::string& payload = frame.payload;
        switch (frame.opcode) {
            case WebSocket::FRAME_OP_BINARY:
                Note([&] { ++_binaryFrames; });
                break;
            case WebSocket::FRAME_OP_TEXT:
                Note([&] { _controlLog.push_back("text:" + payload); });
                break;
            case WebSocket::FRAME_OP_PONG:
                Note([&] { _controlLog.push_back("pong:" + payload); });
                break;
            case WebSocket::FRAME_OP_CLOSE: {
                const int status =
                    payload.size() >= 2
                        ? (static_cast<unsigned char>(payload[0]) << 8 | static_cast<unsigned char>(payload[1]))
                        : 0;
                Note([&] { _controlLog.push_back("close:" + std::to_string(status)); });
                return;
            }
            default:
                break;
        }
    }
}

void CloudSpeechPeer::MakeCertificates(const std::filesystem::path& folder, const std::string& caName) {
    std::filesystem::create_directories(folder);
    const std::string f = folder.string();
    std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         f + "/ca.key", "-out", f + "/ca.pem", "-days", "2", "-subj", "/CN=" + caName},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         f + "/server.key", "-out", f + "/server.csr", "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", f + "/server.csr", "-CA", f + "/ca.pem", "-CAkey", f + "/ca.key",
         "-CAcreateserial", "-out", f + "/server.pem", "-days", "2", "-extfile", f + "/server.ext"},
    };
    for (const auto& step : steps) {
        int code = -1;
        const std::string output = CommandOutput(step, &code, 60000);
        if (code != 0) throw std::runtime_error("openssl failed: " + output);
    }
}

}  // namespace lumo::test
