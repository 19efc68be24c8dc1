#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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
        std::string file;                                         // its bytes, or the PUT body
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
    // Body bytes read so far, of all calls.
    std::int64_t BytesReceived() const { return _bytesReceived; }
    // The clock's answer body.
    void SetClock(std::string body);

    std::vector<Call> Calls() const;
    std::vector<Call> CallsTo(const std::string& path) const;

private:
    struct Slow {
        std::size_t bytes;
        int tickMs;
    };
    // Reads the request's body, as slowly as the route wants; false when
    // the client went away first.
    bool ReadBody(HttpPeer::Request& request, const std::string& path, std::string* body);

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
    std::atomic<std::int64_t> _bytesReceived{0};
};

}  // namespace lumo::test
