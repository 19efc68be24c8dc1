#pragma once

#include <Poco/Net/HTTPServer.h>
#include <Poco/ThreadPool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumo::test {

// The cloud speech service's websocket on 127.0.0.1, on a plain and a TLS
// port (ephemeral). Each upgrade on "/ast" is checked with the peer's own
// HMAC-SHA1 of the authString; the connection gets an opening frame (its
// session id), then the peer reads audio frames and acts on what the test
// queues: text answers (whole or in fragments), pings, a close, a reset.
class CloudSpeechPeer {
public:
    struct Account {
        std::string appId = "AbC123";
        std::string keyId = "KeyId12345";
        std::string secret = "S3cretS3cretS3cretS3cretS3cret12";
    };
    struct Options {
        Account account;
        int plainStatus = 0;                // non-zero: the plain port answers every request with it
        std::filesystem::path certificate;  // the TLS port's certificate and key (PEM); none: no TLS port
        std::filesystem::path key;
    };
    struct Upgrade {
        std::string uri;
        bool secure = false;
        bool signatureValid = false;
        std::string timeStamp;  // as the authString carries it
    };
    struct Action {
        enum Kind { kText, kFragments, kPing, kClose, kReset } kind;
        std::string text;            // kText, kFragments
        std::vector<int> fragments;  // kFragments: the sizes of the first fragments; the rest goes last
    };

    explicit CloudSpeechPeer(Options options);
    ~CloudSpeechPeer();
    CloudSpeechPeer(const CloudSpeechPeer&) = delete;
    CloudSpeechPeer& operator=(const CloudSpeechPeer&) = delete;

    int plainPort() const { return _plainPort; }
    int securePort() const { return _securePort; }

    // Done by the open connection at its next read, in order.
    void act(Action action);

    std::vector<Upgrade> upgrades() const;
    // Connections that reached the websocket (both ports), and when each
    // began.
    int sessions() const;
    std::vector<std::chrono::steady_clock::time_point> sessionTimes() const;
    int binaryFrames() const;
    // Text frames the client sent ({"end": true}), close frames with their
    // status, pongs with their payload, in order, as "text:...", "close:1000",
    // "pong:...".
    std::vector<std::string> controlLog() const;
    // Waits until `done` holds for the peer's state (bounded).
    bool waitFor(const std::function<bool(const CloudSpeechPeer&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // A test CA and a server certificate for 127.0.0.1 signed by it, made
    // with openssl in `folder`: ca.pem, server.pem, server.key.
    static void MakeCertificates(const std::filesystem::path& folder, const std::string& caName = "Lumora Test CA");

private:
    class Factory;
    friend class Factory;
    void Serve(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response, bool secure);
    bool Verify(const std::string& uri, std::string* timeStamp) const;
    void Note(const std::function<void()>& change);

    const Options _options;
    int _plainPort = 0;
    int _securePort = 0;
    std::atomic<bool> _stopping{false};

    mutable std::mutex _lock;  // guards everything below
    mutable std::condition_variable _changed;
    std::vector<Upgrade> _upgrades;
    std::vector<std::chrono::steady_clock::time_point> _sessionTimes;
    int _binaryFrames = 0;
    std::vector<std::string> _controlLog;
    std::deque<Action> _actions;

    std::unique_ptr<Poco::ThreadPool> _pool = std::make_unique<Poco::ThreadPool>(2, 16);
    std::unique_ptr<Poco::Net::HTTPServer> _plain;  // last: their handlers use the members above
    std::unique_ptr<Poco::Net::HTTPServer> _secure;
};

}  // namespace lumo::test
