#include "tests/peers/SpeechEnginePeer.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/StreamCopier.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestFolders.h"

namespace lumo::test {
namespace {

std::string Md5(const std::string& text) {
    Poco::MD5Engine md5;
    md5.update(text);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

}  // namespace

SpeechEnginePeer::SpeechEnginePeer(int port, int startDelayMs) {
    ChildProcess::Options options;
    options.pipeStdin = true;
    options.pipeStdout = true;
    _child = std::make_unique<JsonEventChild>(
        std::vector<std::string>{"/usr/bin/python3", (BinDir() / "speech_engine_peer.py").string(), "--port",
                                 std::to_string(port), "--start-delay", std::to_string(startDelayMs)},
        options);
    const Json::Value ready =
        _child->waitEvent("ready", std::chrono::seconds(30) + std::chrono::milliseconds(startDelayMs));
    if (ready.isNull()) throw std::runtime_error("speech_engine_peer did not start");
    _port = ready["port"].asInt();
}

void SpeechEnginePeer::command(const Json::Value& command) {
    _child->send(command);
    const std::string cmd = command["cmd"].asString();
    if (_child
            ->waitEvent([&](const Json::Value& e) { return e["event"] == "done" && e["cmd"] == cmd; },
                        std::chrono::seconds(20))
            .isNull()) {
        throw std::runtime_error("speech_engine_peer did not take " + cmd);
    }
}

void SpeechEnginePeer::reply(const std::string& content, const std::string& code, const std::string& type,
                             const std::string& traceId) {
    Json::Value reply;
    reply["cmd"] = "reply";
    reply["content"] = content;
    reply["code"] = code;
    reply["type"] = type;
    reply["trace_id"] = traceId;
    command(reply);
}

std::vector<Json::Value> SpeechEnginePeer::streamRequests(int stream, std::chrono::milliseconds limit) {
    std::vector<Json::Value> requests;
    const auto deadline = JsonEventChild::Clock::now() + limit;
    while (JsonEventChild::Clock::now() < deadline) {
        const Json::Value event = _child->waitEvent(
            [&](const Json::Value& e) {
                return e["stream"] == stream && (e["event"] == "request" || e["event"] == "stream-end");
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - JsonEventChild::Clock::now()));
        if (event.isNull()) break;
        if (event["event"] == "stream-end") break;
        requests.push_back(event);
    }
    return requests;
}

Json::Value SpeechEnginePeer::streamEnd(int stream, std::chrono::milliseconds limit) {
    return _child->waitEvent([&](const Json::Value& e) { return e["event"] == "stream-end" && e["stream"] == stream; },
                             limit);
}

HttpPeer::Handler TokenAuthority::route() {
    return [this](HttpPeer::Request& request, HttpPeer::Response& response, PeerRequest& record, int) {
        std::string body;
        Poco::StreamCopier::copyToString(request.stream(), body);
        record.body = body;
        Json::Value parsed;
        std::istringstream in(body);
        std::string errors;
        Json::CharReaderBuilder reader;
        const bool json = Json::parseFromStream(reader, in, &parsed, &errors) && parsed.isObject();
        const std::string timestamp = json ? parsed["base"]["timestamp"].asString() : "";
        const bool signedWell = json && request.get("Authorization", "") == Md5(Md5(key + timestamp) + body);
        if (!signedWell) {
            ++rejected;
            response.setStatus(Poco::Net::HTTPResponse::HTTP_UNAUTHORIZED);
            response.send() << R"({"retcode":"401"})";
            return;
        }
        Json::Value answer;
        answer["retcode"] = retcode;
        answer["accesstoken"] = "TOKEN-" + std::to_string(++issued);
        if (!expiresIn.isNull()) answer["expiresin"] = expiresIn;
        response.setContentType("application/json");
        response.send() << Json::writeString(Json::StreamWriterBuilder(), answer);
    };
}

HttpPeer::Handler CheckUsableRoute(int status, std::string body, int delayMs) {
    return [status, body, delayMs](HttpPeer::Request& request, HttpPeer::Response& response, PeerRequest& record, int) {
        Poco::StreamCopier::copyToString(request.stream(), record.body);
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentType("application/json");
        response.send() << body;
    };
}

}  // namespace lumo::test
