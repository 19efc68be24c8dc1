#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/HttpPeer.h"

namespace lumo::test {

// What the speech peer answers.
struct SpeechScript {
    std::vector<std::string> results;
    bool fragmented = false;
    // No opening frame: the client's wait for it times out.
    bool silent = false;
};

// The cloud speech service's websocket on 127.0.0.1: it takes the upgrade
// on "/ast", sends an opening frame, then reads audio frames until the end
// marker {"end": true} or the close; once the first audio frame is in it
// sends the scripted results as text frames (or each in two fragments).
class SpeechPeer {
public:
    using Script = SpeechScript;

    explicit SpeechPeer(Script script = {});
    ~SpeechPeer();
    SpeechPeer(const SpeechPeer&) = delete;
    SpeechPeer& operator=(const SpeechPeer&) = delete;

    // "127.0.0.1:PORT", as the "SpeechHost" setting takes it.
    std::string host() const;
    std::vector<PeerRequest> upgrades() const { return _http.requestsTo("/ast"); }
    // Sizes of the binary frames received, in order.
    std::vector<int> frameSizes() const;
    bool gotEndMarker() const { return _gotEnd.load(); }

    // A final result {"cn":{"st":{"type":TYPE,"rt":[{"ws":[{"cw":[{"w":WORD,"wp":KIND}]}, ...]}]}}}
    // with one "cw" entry per word, each "n" unless the word is "，" ("p").
    static std::string Result(const std::vector<std::string>& words, const std::string& type = "0");

private:
    void Serve(HttpPeer::Request& request, HttpPeer::Response& response);

    Script _script;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _gotEnd{false};
    mutable std::mutex _lock;  // guards _frameSizes
    std::vector<int> _frameSizes;
    // Last, so that its handlers end before the members they use go.
    HttpPeer _http;
};

}  // namespace lumo::test
