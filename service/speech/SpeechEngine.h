#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One open connection to a speech engine, as the recognizer's send tasks
// use it: a cloud websocket, a streaming client of the local or the center
// engine, or a file that takes the frames.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // 0 local streaming engine, 1 cloud websocket, 2 center engine.
    virtual int Kind() const = 0;
    // Passes one frame of PCM (at most 1280 bytes); the byte count taken. A
    // send that timed out throws Poco::TimeoutException, a network error
    // Poco::Net::NetException with the socket error as its code.
    virtual int SendAudio(const std::uint8_t* bytes, int length) = 0;
    // Ends the connection: no audio after it.
    virtual void Close() = 0;
    // Results come back on a thread of the engine's own (the cloud
    // websocket): started after the send dispatcher, stopped with it. False
    // when the thread cannot start.
    virtual bool StartReceiving() { return true; }
    virtual void StopReceiving() {}
    // The connection is up (a streaming client's channel).
    virtual bool IsConnected() const { return true; }
};

// Chooses and connects the engine of a session.
class EngineConnector {
public:
    virtual ~EngineConnector() = default;

    // The engine to use for the language and hot-word id: `kind` keeps the
    // engine of the last session (a restart), -1 walks the preference list.
    // Null when none connects.
    virtual std::unique_ptr<SpeechEngine> Connect(int kind, const std::vector<int>& preference, int language,
                                                  const std::string& hotWordId) = 0;
    // Whether the engine of that kind is usable now.
    virtual int CheckEngine(int kind) = 0;
};
