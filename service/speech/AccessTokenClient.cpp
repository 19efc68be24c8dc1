#include "service/speech/AccessTokenClient.h"

#include <Poco/DigestEngine.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/NullStream.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "platform/TickCount.h"
#include "platform/WorkerThreads.h"

namespace {

// The key that signs token requests: a setting, with the value the center's
// authorisation service is given by default. Never logged.
std::string SigningKey() { return lumo::app::GetServiceConfigStringOr("CenterAuthorKey", "Qv7rLm2xT9kWz4Np"); }

std::string Md5Hex(const std::string& text) {
    Poco::MD5Engine md5;
    md5.update(text);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

// The process-wide state.
struct TokenState {
    std::mutex mutex;  // guards everything below but stop
    std::string address;
    std::string token;
    std::int64_t lifetime = 0;
    bool started = false;
    std::uint64_t generation = 0;  // the running refresher's; Stop moves it on
    std::unique_ptr<platform::WorkerThreads> refresher;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
};

TokenState& State() {
    static TokenState* const state = new TokenState;  // refresher threads may outlive statics
    return *state;
}

// "expiresin" as a number of seconds; a numeric text counts too.
std::int64_t Lifetime(const Poco::Dynamic::Var& value) {
    if (value.isString()) {
        const std::string text = value.toString();
        std::size_t used = 0;
        const long long seconds = std::stoll(text, &used);
        if (used != text.size()) throw std::invalid_argument("expiresin is not a number: " + text);
        return seconds;
    }
    return value.convert<std::int64_t>();
}

}  // namespace

std::string AccessTokenClient::RequestBody(std::int64_t timestampMs) {
    return std::string(R"({"base":{"appid":")") + kClientName + R"(","timestamp":")" + std::to_string(timestampMs) +
           R"("},"model":"remote"})";
}

std::string AccessTokenClient::Signature(const std::string& key, std::int64_t timestampMs, const std::string& body) {
    return Md5Hex(Md5Hex(key + std::to_string(timestampMs)) + body);
}

std::optional<std::uint32_t> AccessTokenClient::RefreshDelay(std::int64_t lifetimeSeconds) {
    if (lifetimeSeconds <= 0) return std::nullopt;
    constexpr std::int64_t kLongest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t ms = std::min(lifetimeSeconds, kLongest / 1000 + 1) * 1000;
    const std::int64_t delay = ms - std::min<std::int64_t>(2000, ms / 3);
    return static_cast<std::uint32_t>(std::min(delay, kLongest));
}

int AccessTokenClient::RequestToken(const std::string& address) { return Request(address, true); }

int AccessTokenClient::RequestOnce(const std::string& address) { return Request(address, false); }

int AccessTokenClient::Request(const std::string& address, bool keepFresh) {
    TokenState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.address = address;
    }
    try {
        const std::int64_t timestamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() *
            1000;
        const std::string body = RequestBody(timestamp);
        const Poco::URI uri("http://" + address);
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(2, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/v1/token",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/json");
        request.setContentLength(static_cast<std::streamsize>(body.size()));
        request.set("Authorization", Signature(SigningKey(), timestamp, body));
        session.sendRequest(request) << body;

        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        Log::Info("author result:", response.getReason());
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
            Poco::NullOutputStream discard;
            Poco::StreamCopier::copyStream(in, discard);
            return 0;
        }
        std::string text;
        Poco::StreamCopier::copyToString(in, text);
        const auto answer = Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
        if (!answer->has("retcode")) return 0;
        const std::string retcode = answer->getValue<std::string>("retcode");
        Log::Info("retcode", retcode);
        if (retcode != "000000") return 0;
        // Both values are read before either is kept: a bad one keeps the old pair.
        std::optional<std::string> token;
        std::optional<std::int64_t> lifetime;
        if (answer->has("accesstoken")) token = answer->getValue<std::string>("accesstoken");
        if (answer->has("expiresin")) lifetime = Lifetime(answer->get("expiresin"));

        std::lock_guard lock(state.mutex);
        if (token) state.token = *token;
        if (lifetime) state.lifetime = *lifetime;
        if (keepFresh && !state.started && !state.stop) {
            state.started = true;
            state.refresher = std::make_unique<platform::WorkerThreads>();
            state.refresher->Start([generation = ++state.generation] { Refresh(generation); });
        }
        return 1;
    } catch (const Poco::Exception& e) {
        Log::Info("request exception :", e.displayText());
    } catch (const std::exception& e) {
        Log::Info("request exception :", e.what());
    }
    return 0;
}

void AccessTokenClient::Refresh(std::uint64_t generation) {
    TokenState& state = State();
    std::uint32_t start = platform::TickCount::now();
    std::unique_lock lock(state.mutex);
    while (!state.stop && state.generation == generation) {
        const auto delay = RefreshDelay(state.lifetime);
        if (delay && platform::TickCount::now() - start > *delay) {
            const std::string address = state.address;
            lock.unlock();
            Request(address, false);
            start = platform::TickCount::now();
            lock.lock();
            continue;
        }
        state.wake.wait_for(lock, std::chrono::milliseconds(200));
    }
}

void AccessTokenClient::Stop() {
    TokenState& state = State();
    std::unique_ptr<platform::WorkerThreads> refresher;
    {
        std::lock_guard lock(state.mutex);
        state.stop = true;
        state.started = false;
        ++state.generation;
        refresher = std::move(state.refresher);
    }
    state.wake.notify_all();
    if (refresher) refresher->Stop();
}

void AccessTokenClient::ClearStop() { State().stop = false; }

std::string AccessTokenClient::Token() {
    TokenState& state = State();
    std::lock_guard lock(state.mutex);
    return state.token;
}
