#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/Messages.h"

// The streaming client of the local and the center speech engine, as the
// recognizer's engine connection uses it: one bidirectional recognition
// stream that takes 16-bit PCM and posts every caption (5026) and the
// stream's start (4032, with its access token) and end (4033) to a thread.
//
// Calling order: make (APIClientMaker::Create), IsConnected, optionally
// CheckUsable, Start, any number of WriteAudio, shutdown, destroy. Only one
// client streams at a time in the process.
class APIClient {
public:
    virtual ~APIClient() = default;

    // The channel became ready while the client was made.
    virtual bool IsConnected() const = 0;
    // Asks the local engine's status service at "host:port" whether it can
    // take a session.
    virtual bool CheckUsable(const std::string& address) = 0;
    // Opens the stream; its thread messages go to `target`. A second Start
    // while a stream is started does nothing.
    virtual void Start(platform::ThreadId target, int language, const std::string& hotWordId) = 0;
    // Queues whole 16-bit samples for the stream.
    virtual void WriteAudio(const std::uint8_t* bytes, int length) = 0;
    // Ends the stream and waits for its threads.
    virtual void shutdown() = 0;
};

// Makes the streaming clients: the gRPC one in the service, stand-ins in
// tests.
class APIClientMaker {
public:
    virtual ~APIClientMaker() = default;

    // A client of engine kind 0 (local) or 2 (center) on a plain-text channel
    // to "host:port"; it waits for the channel (100 ms local, 2 s center)
    // and never fails: IsConnected tells.
    virtual std::unique_ptr<APIClient> Create(const std::string& target, int kind) = 0;
    // Fetches an access token from the token service at the address: 1
    // obtained, 0 not. A stream's token is kept fresh until the stream
    // ends; a check's is not.
    virtual int RequestToken(const std::string& address) = 0;
    virtual int RequestCheckToken(const std::string& address) = 0;
};
