#pragma once

#include <memory>
#include <string>

#include "platform/WorkerThreads.h"
#include "service/speech/APIClient.h"
#include "service/speech/AccessTokenClient.h"

namespace grpc {
class Channel;
}

// The gRPC client of the local (kind 0) and center (kind 2) speech engines:
// one bidirectional StreamingRecognize call per Start, PCM from the audio
// queue going up in 1280-byte requests, every accepted result posted as a
// text (5026) to the target thread, the start (4032, with the access token)
// and an end by the engine or an error (4033) too.
//
// Only one client streams at a time: the run flags and the audio queue are
// process-wide. Threads per stream: the stream thread (process), which runs a
// receive and a send thread.
class GrpcAPIClient : public APIClient {
public:
    // Waits for the channel to be ready: each wait for a change of state at
    // most 100 ms for the local engine, 2 s for another, 10 of those waits
    // in all; IsConnected tells the outcome.
    GrpcAPIClient(std::shared_ptr<grpc::Channel> channel, int engineKind);
    ~GrpcAPIClient() override;
    GrpcAPIClient(const GrpcAPIClient&) = delete;
    GrpcAPIClient& operator=(const GrpcAPIClient&) = delete;

    // A plain-text channel to "host:port" with default arguments.
    static std::shared_ptr<grpc::Channel> MakeChannel(const std::string& target);

    bool IsConnected() const override;
    // POST /v2/api/check_usable answered 200 with "code" "000000".
    bool CheckUsable(const std::string& address) override;
    // An access token from the service at `address`; 1 when one came. A
    // refresher stopped by an earlier stream may start again.
    static int RequestToken(const std::string& address);
    // Opens one stream (nothing when one is started, on any object). The
    // language code as the web-page client gives it; of a hot-word id with a
    // comma only the part after the first comma is sent.
    void Start(platform::ThreadId target, int language, const std::string& hotWordId) override;
    void WriteAudio(const std::uint8_t* bytes, int length) override;
    // Ends the stream: the queue is cleared, a closing request sent and the
    // engine given 3 s to finish the call before it is cancelled; then the
    // token refresher stops.
    void shutdown() override;

    // The language and translation target sent for a language code (after
    // the local engine's mapping when `engineKind` is 0).
    struct Languages {
        std::string language;
        std::string translation;
    };
    static Languages LanguagesFor(int language, int engineKind);

private:
    struct Stream;
    void process();
    void SendThread(const std::shared_ptr<Stream>& stream);
    void ReceiveThread(const std::shared_ptr<Stream>& stream);

    struct Stub;
    std::unique_ptr<Stub> _stub;
    platform::ThreadId _target = 0;
    platform::WorkerThreads _streamThread;
    int _language = 0;
    std::string _hotWordId;
    const int _engineKind;
    std::shared_ptr<Stream> _stream;  // the open call, for a cancel at shutdown
};

// The service's maker of streaming clients.
class GrpcAPIClientMaker : public APIClientMaker {
public:
    std::unique_ptr<APIClient> Create(const std::string& target, int kind) override;
    int RequestToken(const std::string& address) override { return GrpcAPIClient::RequestToken(address); }
    int RequestCheckToken(const std::string& address) override { return AccessTokenClient::RequestOnce(address); }
};
