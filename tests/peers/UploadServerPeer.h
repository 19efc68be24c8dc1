#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/HttpPeer.h"

namespace lumo::test {

// The servers the upload tool talks to, in one HTTP peer on 127.0.0.1: the
// upload server under "/up/" (prepare, prepare/{context}, upload,
// {n}/upload, complete, updateFile), external storage under "/put/{n}", and
// the course server's clock and web service ("/lumo/checkoutNet.action",
// "/api/getAppkey.action", "/api/newUploadWeike.action"). It checks the token of every upload-server
// request (the address, then the parameters but the token sorted by key,
// signed with the signing key) and records each call's fields in order.
class UploadServerPeer {
public:
    struct Call {
        std::string method;                                       // GET, POST, PUT
        std::string path;                                         // without the query
        std::vector<std::pair<std::string, std::string>> fields;  // decoded, in order
        std::string fileName;                                     // of the part "file"
        std::string file;                                         // its bytes, or the PUT body (none when discarded)
        std::int64_t fileBytes = 0;                               // its length, discarded bytes included
        std::map<std::string, std::string> headers;
        bool tokenValid = false;
        bool complete = true;  // false: the client went away within the body
        std::chrono::steady_clock::time_point ended;

        std::string Field(const std::string& name) const;
        std::vector<std::string> Names() const;
    };

    explicit UploadServerPeer(std::string signKey);
    ~UploadServerPeer();
    UploadServerPeer(const UploadServerPeer&) = delete;
    UploadServerPeer& operator=(const UploadServerPeer&) = delete;

    std::string UploadBase() const { return _http.url("/up/"); }
    std::string ApiBase() const { return _http.url("/api/"); }
    std::string ClockAddress() const { return _http.url("/lumo/checkoutNet.action"); }
    std::string PutTarget(int n) const { return _http.url("/put/" + std::to_string(n)); }

    // What prepare answers: the storage type and, for external storage, one
    // target per chunk with these headers.
    void SetStorage(int storageType, int targets, std::vector<std::pair<std::string, std::string>> headers = {});
    // The next `times` calls of the route (a path under the peer, such as
    // "/up/1/upload" or "/up/prepare") get this status and body.
    void Answer(const std::string& path, int times, int status, std::string body);
    // The answer every later call of the route gets.
    void AnswerAlways(const std::string& path, int status, std::string body);
    // Each PUT to external storage is answered with this ETag line value.
    void SetEtag(std::string etag);
    // Bodies sent to the route are read `bytes` at a time, `tickMs` apart.
    void SetSlowBody(const std::string& path, std::size_t bytes, int tickMs);
    // The next `times` calls of the route read `bytes` of their body and
    // then reset the connection (an RST, no answer).
    void ResetMidBody(const std::string& path, std::int64_t bytes, int times);
    // The next `times` calls of the route are answered with success (and
    // a token, "peer-secret-token") at once, before their body is read; the
    // body is then read and thrown away (such a call counts as not
    // complete: nothing was stored).
    void AnswerBeforeBody(const std::string& path, int times);
    // Calls of the route read their whole body and then hold the answer
    // for `ms` (or until the peer ends): a server that falls silent.
    void Stall(const std::string& path, int ms);
    // Counting discard: from now on the bytes of files and PUT bodies are
    // counted (Call::fileBytes) but not kept, so that any amount can be
    // sent; the fields are still read and checked.
    void Discard(bool on);
    // Body bytes read so far, of all calls.
    std::int64_t BytesReceived() const { return _bytesReceived; }
    // Waits until no body bytes have come for `quietMs` (what the kernel's
    // buffers held drains first); false when they still come after
    // `timeoutMs`.
    bool WaitQuiet(int quietMs, int timeoutMs) const;
    // Called with each call once it is recorded, outside the peer's lock.
    void OnCall(std::function<void(const Call&)> observer);
    // The clock's answer body.
    void SetClock(std::string body);

    std::vector<Call> Calls() const;
    std::vector<Call> CallsTo(const std::string& path) const;

private:
    struct Slow {
        std::size_t bytes;
        int tickMs;
    };
    struct Reset {
        std::int64_t bytes;
        int times;
    };
    // A body as read: whole, or in discard mode its head and tail with the
    // bytes between them counted.
    struct Body {
        std::string text;
        std::int64_t dropped = 0;
    };
    // Reads the request's body, as slowly as the route wants; false when
    // the client went away first or the route resets the connection.
    bool ReadBody(HttpPeer::Request& request, const std::string& path, Body* body);
    void Record(const Call& call);
    // Answers the call at once when the route is to answer before the body.
    bool AnsweredEarly(HttpPeer::Request& request, HttpPeer::Response& response, Call& call);

    struct Override {
        int times;  // -1: always
        int status;
        std::string body;
    };

    void Serve(HttpPeer::Request& request, HttpPeer::Response& response);
    bool TokenValid(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) const;
    std::string DefaultAnswer(const Call& call, int* status);

    const std::string _signKey;
    HttpPeer _http;
    mutable std::mutex _mutex;
    std::vector<Call> _calls;
    std::map<std::string, std::vector<Override>> _overrides;
    int _storageType = 4;
    int _targets = 0;
    std::vector<std::pair<std::string, std::string>> _targetHeaders;
    std::string _etag;
    std::string _clock = R"({"time":1700000000000})";
    int _contexts = 0;
    std::map<std::string, Slow> _slow;
    std::map<std::string, Reset> _resets;
    std::map<std::string, int> _stalls;
    std::map<std::string, int> _early;
    bool _discard = false;
    bool _ending = false;
    std::condition_variable _ended;  // with _mutex: the peer ends
    std::function<void(const Call&)> _observer;
    std::atomic<std::int64_t> _bytesReceived{0};
};

}  // namespace lumo::test
