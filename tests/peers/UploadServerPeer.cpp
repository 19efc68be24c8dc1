#include "tests/peers/UploadServerPeer.h"

#include <Poco/Base64Encoder.h>
#include <Poco/HMACEngine.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/MediaType.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/MultipartReader.h>
#include <Poco/SHA1Engine.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace lumo::test {

namespace {

// Routes served for numbered paths: chunks, storage targets, contexts.
constexpr int kNumbered = 200;
// What a discarded body keeps: its head, where the fields and the file's
// part header are, and its tail, with the closing boundary. The bytes
// between them lie inside the file, which comes last.
constexpr std::size_t kKeptHead = 64 * 1024;
constexpr std::size_t kKeptTail = 4 * 1024;

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string Decode(const std::string& text) {
    std::string plus = text;
    std::replace(plus.begin(), plus.end(), '+', ' ');
    std::string decoded;
    Poco::URI::decode(plus, decoded);
    return decoded;
}

Fields ParseEncoded(const std::string& text) {
    Fields fields;
    std::istringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        fields.emplace_back(Decode(pair.substr(0, equals)),
                            equals == std::string::npos ? "" : Decode(pair.substr(equals + 1)));
    }
    return fields;
}

std::string Token(const std::string& key, const std::string& text) {
    Poco::HMACEngine<Poco::SHA1Engine> hmac(key);
    hmac.update(text);
    const Poco::DigestEngine::Digest& digest = hmac.digest();
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.write(reinterpret_cast<const char*>(digest.data()), static_cast<std::streamsize>(digest.size()));
    encoder.close();
    std::string token = out.str();
    std::replace(token.begin(), token.end(), '+', '-');
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

}  // namespace

std::string UploadServerPeer::Call::Field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return "<absent>";
}

std::vector<std::string> UploadServerPeer::Call::Names() const {
    std::vector<std::string> names;
    for (const auto& field : fields) {
        names.push_back(field.first);
    }
    return names;
}

UploadServerPeer::UploadServerPeer(std::string signKey) : _signKey(std::move(signKey)) {
    const auto serve = [this](HttpPeer::Request& request, HttpPeer::Response& response, PeerRequest&, int) {
        Serve(request, response);
    };
    for (const char* path : {"/up/prepare", "/up/upload", "/up/complete", "/up/updateFile", "/lumo/checkoutNet.action",
                             "/api/getAppkey.action", "/api/newUploadWeike.action"}) {
        _http.route(path, serve);
    }
    for (int n = 0; n < kNumbered; ++n) {
        _http.route("/up/" + std::to_string(n) + "/upload", serve);
        _http.route("/up/prepare/ctx-" + std::to_string(n), serve);
        _http.route("/put/" + std::to_string(n), serve);
    }
}

UploadServerPeer::~UploadServerPeer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ending = true;
    }
    _ended.notify_all();
}

void UploadServerPeer::SetStorage(int storageType, int targets, Fields headers) {
    std::lock_guard<std::mutex> lock(_mutex);
    _storageType = storageType;
    _targets = targets;
    _targetHeaders = std::move(headers);
}

void UploadServerPeer::Answer(const std::string& path, int times, int status, std::string body) {
    std::lock_guard<std::mutex> lock(_mutex);
    _overrides[path].push_back(Override{times, status, std::move(body)});
}

void UploadServerPeer::AnswerAlways(const std::string& path, int status, std::string body) {
    Answer(path, -1, status, std::move(body));
}

void UploadServerPeer::SetEtag(std::string etag) {
    std::lock_guard<std::mutex> lock(_mutex);
    _etag = std::move(etag);
}

void UploadServerPeer::SetSlowBody(const std::string& path, std::size_t bytes, int tickMs) {
    std::lock_guard<std::mutex> lock(_mutex);
    _slow[path] = Slow{bytes, tickMs};
}

void UploadServerPeer::ResetMidBody(const std::string& path, std::int64_t bytes, int times) {
    std::lock_guard<std::mutex> lock(_mutex);
    _resets[path] = Reset{bytes, times};
}

void UploadServerPeer::Stall(const std::string& path, int ms) {
    std::lock_guard<std::mutex> lock(_mutex);
    _stalls[path] = ms;
}

void UploadServerPeer::AnswerBeforeBody(const std::string& path, int times) {
    std::lock_guard<std::mutex> lock(_mutex);
    _early[path] = times;
}

bool UploadServerPeer::AnsweredEarly(HttpPeer::Request& request, HttpPeer::Response& response, Call& call) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _early.find(call.path);
        if (found == _early.end()) {
            return false;
        }
        if (--found->second <= 0) {
            _early.erase(found);
        }
    }
    const std::string answer = R"({"length":10485760,"msg":"upload success","token":"peer-secret-token"})";
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_OK);
    response.setContentType("application/json");
    response.setContentLength(static_cast<std::streamsize>(answer.size()));
    std::ostream& out = response.send();
    out << answer;
    out.flush();
    Body ignored;
    ReadBody(request, call.path, &ignored);
    call.complete = false;
    call.ended = std::chrono::steady_clock::now();
    Record(call);
    return true;
}

void UploadServerPeer::Discard(bool on) {
    std::lock_guard<std::mutex> lock(_mutex);
    _discard = on;
}

bool UploadServerPeer::WaitQuiet(int quietMs, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::int64_t before = _bytesReceived;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
        const std::int64_t now = _bytesReceived;
        if (now == before) {
            return true;
        }
        before = now;
    }
    return false;
}

void UploadServerPeer::OnCall(std::function<void(const Call&)> observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observer = std::move(observer);
}

bool UploadServerPeer::ReadBody(HttpPeer::Request& request, const std::string& path, Body* body) {
    Slow slow{256 * 1024, 0};
    std::int64_t resetAt = -1;
    bool discard = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (const auto found = _slow.find(path); found != _slow.end()) {
            slow = found->second;
        }
        if (const auto found = _resets.find(path); found != _resets.end()) {
            resetAt = found->second.bytes;
            if (--found->second.times <= 0) {
                _resets.erase(found);
            }
        }
        discard = _discard;
    }
    const std::streamsize expected = request.getContentLength();
    std::vector<char> block(slow.bytes);
    std::istream& stream = request.stream();
    std::int64_t read = 0;
    try {
        while (stream) {
            if (resetAt >= 0 && read >= resetAt) {
                // An RST in place of the answer: the client's send fails.
                Poco::Net::StreamSocket& socket =
                    static_cast<Poco::Net::HTTPServerRequestImpl&>(request).session().socket();
                socket.setLinger(true, 0);
                socket.close();
                return false;
            }
            std::size_t want = block.size();
            if (resetAt >= 0) {
                want = std::min(want, static_cast<std::size_t>(resetAt - read));
            }
            stream.read(block.data(), static_cast<std::streamsize>(want));
            const std::streamsize got = stream.gcount();
            body->text.append(block.data(), static_cast<std::size_t>(got));
            if (discard && body->text.size() > kKeptHead + 2 * kKeptTail) {
                const std::size_t cut = body->text.size() - kKeptHead - kKeptTail;
                body->text.erase(kKeptHead, cut);
                body->dropped += static_cast<std::int64_t>(cut);
            }
            read += got;
            _bytesReceived += got;
            if (slow.tickMs > 0 && stream) {
                std::this_thread::sleep_for(std::chrono::milliseconds(slow.tickMs));
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return expected == Poco::Net::HTTPMessage::UNKNOWN_CONTENT_LENGTH || read == expected;
}

void UploadServerPeer::Record(const Call& call) {
    std::function<void(const Call&)> observer;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.push_back(call);
        observer = _observer;
    }
    if (observer) {
        observer(call);
    }
}

void UploadServerPeer::SetClock(std::string body) {
    std::lock_guard<std::mutex> lock(_mutex);
    _clock = std::move(body);
}

std::vector<UploadServerPeer::Call> UploadServerPeer::Calls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _calls;
}

std::vector<UploadServerPeer::Call> UploadServerPeer::CallsTo(const std::string& path) const {
    std::vector<Call> found;
    for (const Call& call : Calls()) {
        if (call.path == path) {
            found.push_back(call);
        }
    }
    return found;
}

bool UploadServerPeer::TokenValid(const std::string& path, const Fields& fields) const {
    Fields signedFields;
    std::string token;
    for (const auto& field : fields) {
        if (field.first == "token") {
            token = field.second;
        } else {
            signedFields.push_back(field);
        }
    }
    std::sort(signedFields.begin(), signedFields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string query;
    for (const auto& [key, value] : signedFields) {
        query += (query.empty() ? "" : "&") + key + "=" + value;
    }
    return !token.empty() && token == Token(_signKey, _http.url(path) + "?" + query);
}

void UploadServerPeer::Serve(HttpPeer::Request& request, HttpPeer::Response& response) {
    Call call;
    call.method = request.getMethod();
    const Poco::URI uri(request.getURI());
    call.path = uri.getPath();
    for (const auto& [name, value] : request) {
        call.headers[name] = value;
    }
    if (AnsweredEarly(request, response, call)) {
        return;
    }
    Body body;
    call.complete = ReadBody(request, call.path, &body);
    call.ended = std::chrono::steady_clock::now();
    if (!call.complete) {
        Record(call);
        return;
    }
    const bool discarded = body.dropped > 0;
    if (call.method == "GET") {
        call.fields = ParseEncoded(uri.getRawQuery());
    } else if (call.method == "PUT") {
        call.fileBytes = static_cast<std::int64_t>(body.text.size()) + body.dropped;
        if (!discarded) {
            call.file = std::move(body.text);
        }
    } else {
        const Poco::Net::MediaType type(request.getContentType());
        if (type.matches("multipart", "form-data")) {
            std::istringstream stream(body.text);
            Poco::Net::MultipartReader reader(stream, type.getParameter("boundary"));
            while (reader.hasNextPart()) {
                Poco::Net::MessageHeader header;
                reader.nextPart(header);
                std::string disposition;
                Poco::Net::NameValueCollection parameters;
                Poco::Net::MessageHeader::splitParameters(header.get("Content-Disposition", ""), disposition,
                                                          parameters);
                std::string content;
                Poco::StreamCopier::copyToString(reader.stream(), content);
                if (parameters.has("filename")) {
                    call.fileName = parameters.get("filename");
                    call.fileBytes = static_cast<std::int64_t>(content.size()) + body.dropped;
                    if (!discarded) {
                        call.file = std::move(content);
                    }
                } else {
                    call.fields.emplace_back(parameters.get("name", ""), content);
                }
            }
        } else {
            call.fields = ParseEncoded(body.text);
        }
    }
    call.tokenValid = TokenValid(call.path, call.fields);

    int status = 200;
    std::string answer;
    int stallMs = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto& overrides = _overrides[call.path];
        if (!overrides.empty()) {
            Override& next = overrides.front();
            status = next.status;
            answer = next.body;
            if (next.times > 0 && --next.times == 0) {
                overrides.erase(overrides.begin());
            }
        } else {
            answer = DefaultAnswer(call, &status);
        }
        if (call.method == "PUT" && !_etag.empty()) {
            response.set("ETag", _etag);
        }
        if (const auto found = _stalls.find(call.path); found != _stalls.end()) {
            stallMs = found->second;
        }
    }
    Record(call);
    if (stallMs > 0) {
        std::unique_lock<std::mutex> lock(_mutex);
        _ended.wait_for(lock, std::chrono::milliseconds(stallMs), [this] { return _ending; });
    }
    response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
    response.setContentType("application/json");
    response.setContentLength(static_cast<std::streamsize>(answer.size()));
    response.send() << answer;
}

std::string UploadServerPeer::DefaultAnswer(const Call& call, int* status) {
    *status = 200;
    if (call.path == "/lumo/checkoutNet.action") {
        return _clock;
    }
    if (call.path == "/api/getAppkey.action") {
        return R"({"appkey":"peer-app-key"})";
    }
    if (call.path == "/api/newUploadWeike.action") {
        return R"({"weikeVideoId":"v9"})";
    }
    if (!call.path.starts_with("/up/")) {
        return "";  // external storage
    }
    if (!call.tokenValid) {
        *status = 403;
        return R"({"msg":"token refused"})";
    }
    if (call.path == "/up/prepare" || call.path.starts_with("/up/prepare/")) {
        const std::string context =
            call.path == "/up/prepare" ? "ctx-" + std::to_string(_contexts++) : call.path.substr(12);
        std::string uploads;
        for (int n = 0; n < _targets; ++n) {
            std::string headers;
            for (const auto& [name, value] : _targetHeaders) {
                headers += (headers.empty() ? "\"" : ",\"") + name + "\":\"" + value + "\"";
            }
            uploads += (n == 0 ? "" : ",") + std::string(R"({"host":")") + PutTarget(n) +
                       R"(","method":"PUT","params":{},"headers":{)" + headers + "}}";
        }
        return R"({"contextId":")" + context + R"(","storageType":)" + std::to_string(_storageType) +
               R"(,"url":"http://files.example/)" + context + R"(","uploads":[)" + uploads + "]}";
    }
    if (call.path == "/up/complete" || call.path == "/up/updateFile") {
        return R"({"contextId":")" + call.Field("contextId") + R"(","code":1})";
    }
    // Where the file is stored and its context, named after the file.
    return R"({"length":)" + std::to_string(call.fileBytes) +
           R"(,"msg":"upload success","url":"http://files.example/)" + call.fileName + R"(","contextId":"file-)" +
           call.fileName + "\"}";
}

}  // namespace lumo::test
