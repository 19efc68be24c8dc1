#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThreads.h"
#include "service/speech/SpeechAuth.h"

namespace Poco::Net {
class WebSocket;
}

// The transcription test of the environment check: opens the cloud speech
// service's websocket, streams the stored test recording ("test.pcm", 16 kHz
// 16-bit mono) through it in 1280-byte frames, collects the words of the
// final results and scores them against the recording's known text.
//
// The check's thread connects and streams; a receive thread of the probe
// reads the results. The socket is sent on and closed under one lock; the
// receive thread holds its own reference, so the socket object goes only
// after its last read.
class SpeechProbe {
public:
    static constexpr int kFrameBytes = 1280;
    static constexpr int kReceiveBufferBytes = 9216;
    static constexpr int kReassemblyBytes = 65536;
    // The transcript of the test recording.
    static const char* const kReferenceText;

    // `pacePercent` scales the probe's pauses (100: as designed).
    SpeechProbe(SpeechAccount account, std::filesystem::path recording, const std::atomic<bool>& stop,
                int pacePercent = 100);
    // Stops and joins the receive thread.
    ~SpeechProbe();
    SpeechProbe(const SpeechProbe&) = delete;
    SpeechProbe& operator=(const SpeechProbe&) = delete;

    // Connects: the upgrade request, then the service's opening frame.
    // Poco::Net::DNSException (the host is not found), Poco::TimeoutException
    // and other Poco exceptions reach the caller.
    void ConnectSpeechSocket();
    bool HasSocket() const;
    // Streams the recording with the receive thread running, waits the
    // tail, closes the socket and returns the score (0 without a recording,
    // or when the check was stopped).
    int StreamTestAudio();
    // The end marker, a close frame, and the socket is closed.
    void CloseSpeechSocket();
    // Wakes and joins the receive thread (a restart of the check).
    void StopReceiving();

    void OnSocketFrame(const char* data, int flags, int length);
    void AppendRecognizedWords(const std::string& message);
    // (n - k) * 100 / m in bytes, 0 to 100: n the recognized text's length,
    // m the reference's, k 1 when the reference occurs in the recognized text.
    int ScoreRecognition(const std::string& reference) const;

    std::string RecognizedText() const;
    int SendTimeouts() const { return _sendTimeouts.load(); }
    int FramesToSend() const { return _framesToSend.load(); }
    int FramesSent() const { return _framesSent.load(); }
    int Score() const { return _score.load(); }

private:
    void ReceiveLoop();
    std::shared_ptr<Poco::Net::WebSocket> Socket() const;
    int Pause(int designMs) const;

    const SpeechAccount _account;
    const std::filesystem::path _recording;
    const std::atomic<bool>& _stop;
    const int _pacePercent;

    mutable std::mutex _socketLock;  // guards _socket, and every send and the close
    std::shared_ptr<Poco::Net::WebSocket> _socket;
    platform::WorkerThreads _receiveThread;
    std::atomic<bool> _receiveStop{false};

    // Receive thread only: the first fragment of a two-part message.
    std::vector<char> _reassembly;
    bool _fragmentStarted = false;

    mutable std::mutex _textLock;  // guards _recognized
    std::string _recognized;
    std::atomic<bool> _streamDone{false};
    std::atomic<int> _score{0};
    std::atomic<int> _sendTimeouts{0};
    std::atomic<int> _framesToSend{0};
    std::atomic<int> _framesSent{0};
};
