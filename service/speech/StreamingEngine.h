#pragma once

#include <memory>

#include "service/speech/APIClient.h"
#include "service/speech/SpeechEngine.h"

// Engine kinds 0 (local) and 2 (center): a started streaming client. Audio
// is queued on the client; closing ends its stream and waits for its threads.
class StreamingEngine : public SpeechEngine {
public:
    StreamingEngine(std::unique_ptr<APIClient> client, int kind) : _client(std::move(client)), _kind(kind) {}
    ~StreamingEngine() override { Close(); }

    int Kind() const override { return _kind; }
    int SendAudio(const std::uint8_t* bytes, int length) override {
        if (_client) _client->WriteAudio(bytes, length);
        return length;
    }
    void Close() override {
        if (!_client) return;
        _client->shutdown();
        _client.reset();
    }
    bool IsConnected() const override { return _client && _client->IsConnected(); }

private:
    std::unique_ptr<APIClient> _client;
    const int _kind;
};
