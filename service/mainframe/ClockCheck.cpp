#include "service/mainframe/ClockCheck.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "common/log/LogFront.h"
#include "platform/SystemClock.h"

namespace {

constexpr const char* kPath = "/lumo/checkoutNet.action";
// Bodies longer than this are no clock answer.
constexpr std::streamsize kMaxBody = 64 * 1024;

// The server's time in whole seconds from a checked reply; false with the
// reason logged when the reply does not pass.
bool ServerSeconds(const std::string& body, long long& seconds) {
    Poco::JSON::Object::Ptr reply;
    try {
        reply = Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Exception& e) {
        Log::Warning("time check: the answer is no JSON object: ", e.displayText());
        return false;
    } catch (const std::exception& e) {
        Log::Warning("time check: the answer is no JSON object: ", e.what());
        return false;
    }
    const Poco::Dynamic::Var code = reply->get("code");
    if (code.isEmpty() || code.convert<std::string>() != "0") {
        Log::Warning("time check: the answer's code is not 0");
        return false;
    }
    const Poco::Dynamic::Var time = reply->get("time");
    double ms = 0;
    try {
        if (time.isEmpty() || !time.isNumeric()) throw Poco::BadCastException("no number");
        ms = time.convert<double>();
    } catch (const Poco::Exception&) {
        Log::Warning("time check: the answer's time is no number");
        return false;
    }
    // Whole milliseconds after 1970 that a time_t of seconds can hold.
    if (!std::isfinite(ms) || ms <= 0 || ms != std::floor(ms) ||
        ms / 1000 >= static_cast<double>(std::numeric_limits<std::time_t>::max())) {
        Log::Warning("time check: the answer's time is out of range");
        return false;
    }
    seconds = static_cast<long long>(ms / 1000);
    return true;
}

}  // namespace

ClockCheck::Outcome ClockCheck::Run(const std::string& baseUrl) const {
    std::string body;
    try {
        const Poco::URI server(baseUrl);
        if (server.getScheme() != "http" || server.getHost().empty()) {
            Log::Warning("time check: no http course server is configured");
            return Outcome::kNoAnswer;
        }
        Poco::Net::HTTPClientSession session(server.getHost(), server.getPort());
        session.setTimeout(Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(_timeout).count()));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, kPath, Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        body.resize(static_cast<std::size_t>(kMaxBody) + 1);
        in.read(body.data(), kMaxBody + 1);
        body.resize(static_cast<std::size_t>(in.gcount()));
        if (body.size() > static_cast<std::size_t>(kMaxBody)) {
            Log::Warning("time check: the answer is longer than ", kMaxBody, " bytes");
            return Outcome::kBadReply;
        }
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
            Log::Warning("time check: the server answered ", static_cast<int>(response.getStatus()));
            return Outcome::kBadReply;
        }
    } catch (const Poco::Exception& e) {
        Log::Warning("time check: no answer: ", e.displayText());
        return Outcome::kNoAnswer;
    }
    long long server = 0;
    if (!ServerSeconds(body, server)) return Outcome::kBadReply;
    const long long local = static_cast<long long>(std::time(nullptr));
    if (std::llabs(server - local) <= kToleranceSeconds) return Outcome::kInTime;
    const bool set =
        platform::SystemClock::set(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(server)));
    Log::Info("time adjust result:", set ? 1 : 0);
    return set ? Outcome::kSet : Outcome::kSetFailed;
}
