#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WorkerThreads.h"
#include "service/speech/SpeechEngine.h"

namespace Poco::Net {
class WebSocket;
}

// Engine kind 1: the cloud speech service's websocket. Audio goes up as
// binary frames; the receive thread turns the service's text messages into
// results for the forwarding thread (5026) and reports a broken connection
// once as code 10 (5025), which restarts the engine.
//
// The socket is released only after the receive thread has been joined.
class CloudSpeechEngine : public SpeechEngine {
public:
    static constexpr int kFrameBufferBytes = 9216;
    static constexpr int kAssemblyBytes = 65536;

    explicit CloudSpeechEngine(std::unique_ptr<Poco::Net::WebSocket> socket);
    ~CloudSpeechEngine() override;

    int Kind() const override { return 1; }
    int SendAudio(const std::uint8_t* bytes, int length) override;
    // The end marker {"end": true}, a close frame (1000), then the socket
    // shuts, which also ends a pending read; joins the receive thread.
    void Close() override;
    bool StartReceiving() override;
    void StopReceiving() override;

    // One received frame (the receive thread's, and tests'): whole text
    // messages and the last fragment of a fragmented one become results;
    // control and binary frames, and a continuation without its first
    // fragment, never do.
    void OnWebsocketFrame(const char* bytes, int flags, int length);

private:
    void ReceiveLoop();
    // The connection broke: asks once for a restart, then waits for the close.
    void ReportBroken();
    void SetClosing();
    void PostText(const char* bytes, std::size_t length);

    std::unique_ptr<Poco::Net::WebSocket> _socket;
    std::mutex _sendMutex;  // one writer at a time: audio, pongs, the closing frames
    std::atomic<bool> _closing{false};
    std::mutex _closingMutex;  // with _closingChanged: wakes ReportBroken at the close
    std::condition_variable _closingChanged;
    platform::WorkerThreads _receiveThread;
    // The receive thread's: a text message that came in fragments.
    std::vector<char> _assembly;
    bool _assembling = false;
};
