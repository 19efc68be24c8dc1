#include "service/speech/CloudWebsocket.h"

#include <Poco/Net/AcceptCertificateHandler.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/WebSocket.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"

using Poco::Net::WebSocket;

namespace {

constexpr int kFrameBufferBytes = 9216;
constexpr int kHandshakeSeconds = 2;
constexpr int kSendSeconds = 3;
constexpr int kReceiveSeconds = 30;

std::atomic<bool> g_virtualMachine{false};

// Whether the machine reaches the internet; the desktop's network list is
// not there to ask, so it counts as connected, as an unanswered question does.
bool IsConnectedToInternet() { return true; }

void Configure(WebSocket& socket) {
    socket.setReceiveBufferSize(kFrameBufferBytes);
    socket.setBlocking(true);
    socket.setKeepAlive(true);
    socket.setSendTimeout(Poco::Timespan(kSendSeconds, 0));
    socket.setReceiveTimeout(Poco::Timespan(kReceiveSeconds, 0));
}

// The service's opening frame, its session id: logged, not interpreted.
void ReadSessionId(WebSocket& socket, bool secure) {
    std::vector<char> buffer(kFrameBufferBytes + 1, 0);
    int flags = 0;
    try {
        const int length = socket.receiveFrame(buffer.data(), kFrameBufferBytes, flags);
        const std::string id(buffer.data(), static_cast<std::size_t>(std::max(0, length)));
        Log::Info("ws websocket sessionId:", id);
        if (secure) Log::Info("websocket sessionId:", id);
    } catch (const Poco::Exception& e) {
        Log::Error("ws websocket sessionId Exception:", SocketErrorCode(e));
    }
}

Poco::Net::HTTPRequest UpgradeRequest(const std::string& path) {
    return Poco::Net::HTTPRequest(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
}

}  // namespace

std::string CloudRequestPath(int language, const std::string& hotWordId, const std::string& authString) {
    const std::string query = "&codec=pcm_s16le&bitrate=16000&authString=" + authString;
    if (language == 3 || language == 4) return "/ast?lang=en" + query;
    if (language < 0 || language > 2) return {};
    std::string path = "/ast?lang=cn" + query;
    if (!hotWordId.empty()) path += "&hotWordId=" + hotWordId.substr(0, hotWordId.find(','));
    return path;
}

void InstallClientTlsContext() {
    static std::once_flag once;
    std::call_once(once, [] {
        Poco::Net::initializeSSL();
        std::string folder;
        lumo::app::GetModuleDirA(folder);
        const std::string caFile = folder + "/rootcert.pem";
        try {
            Poco::Net::Context::Ptr context = new Poco::Net::Context(
                Poco::Net::Context::CLIENT_USE, "", "", caFile, Poco::Net::Context::VERIFY_RELAXED, 900, false,
                "ALL:!EXPORT:!EXPORT40:!EXPORT56:!aNULL:!LOW:!RC4:@STRENGTH");
            Poco::SharedPtr<Poco::Net::InvalidCertificateHandler> reject =
                new Poco::Net::RejectCertificateHandler(false);
            Poco::Net::SSLManager::instance().initializeClient(nullptr, reject, context);
        } catch (const Poco::Exception& e) {
            // Without the CA file no secure connection can be verified; the
            // attempts then fail, each with its log line.
            Log::Error("tls context: ", e.displayText());
        }
    });
}

void SetRunsInVirtualMachine(bool inside) { g_virtualMachine = inside; }

std::unique_ptr<WebSocket> ConnectCloudWebsocket(const SpeechAccount& account, int language,
                                                 const std::string& hotWordId) {
    const std::string path = CloudRequestPath(language, hotWordId, BuildAuthString(account));
    if (path.empty()) return nullptr;
    // The path carries the signature: the log shows it without.
    Log::Info("websocket parameters:", path.substr(0, path.find("authString=")));
    try {
        Poco::Net::HTTPClientSession session(account.HostName(), static_cast<Poco::UInt16>(account.plainPort));
        session.setTimeout(Poco::Timespan(kHandshakeSeconds, 0));
        Poco::Net::HTTPRequest request = UpgradeRequest(path);
        Poco::Net::HTTPResponse response;
        Log::Info("websocket start connect ");
        auto socket = std::make_unique<WebSocket>(session, request, response);
        Log::Info("websocket end connect ");
        Configure(*socket);
        ReadSessionId(*socket, false);
        return socket;
    } catch (const Poco::Net::WebSocketException& e) {
        Log::Info("websocket connect exception:", e.code(), e.name(), " ", e.message());
    } catch (const Poco::Exception& e) {
        // Refused or blocked: the secure port may still be open.
        Log::Info("connect exception:", e.displayText());
    }
    return ConnectCloudWebsocketSecure(account, language, hotWordId);
}

std::unique_ptr<WebSocket> ConnectCloudWebsocketSecure(const SpeechAccount& account, int language,
                                                       const std::string& hotWordId) {
    if (!IsConnectedToInternet() || g_virtualMachine) return nullptr;
    const std::string path = CloudRequestPath(language, hotWordId, BuildAuthString(account));
    if (path.empty()) return nullptr;
    try {
        Poco::Net::HTTPSClientSession session(account.HostName(), static_cast<Poco::UInt16>(account.securePort));
        Log::Info("wss websocket start connect ");
        session.setTimeout(Poco::Timespan(kHandshakeSeconds, 0));
        Poco::Net::HTTPRequest request = UpgradeRequest(path);
        Poco::Net::HTTPResponse response;
        auto socket = std::make_unique<WebSocket>(session, request, response);
        Configure(*socket);
        Log::Info("websocket end connect ");
        ReadSessionId(*socket, true);
        return socket;
    } catch (const Poco::Net::WebSocketException& e) {
        Log::Info("wss websocket connect exception:", e.code(), e.name(), " ", e.message());
    } catch (const Poco::Exception& e) {
        Log::Info("wss connect exception:", e.displayText());
    }
    return nullptr;
}

int SocketErrorCode(const Poco::Exception& error) {
    if (dynamic_cast<const Poco::TimeoutException*>(&error) != nullptr) return 10060;
    if (dynamic_cast<const Poco::Net::ConnectionResetException*>(&error) != nullptr) return 10054;
    if (dynamic_cast<const Poco::Net::ConnectionAbortedException*>(&error) != nullptr) return 10053;
    switch (error.code()) {
        case EAGAIN:
            return 10035;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
        case EPIPE:
            return 10054;
        case ETIMEDOUT:
            return 10060;
        case EBADF:
        case ENOTSOCK:
            return 10038;
        case 0:
            return -1;
        default:
            return error.code();
    }
}
