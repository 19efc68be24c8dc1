#include "update/HttpGet.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <algorithm>

#include "common/log/LogFront.h"
#include "common/net/CurlEasy.h"

namespace {

// The answer as it comes, up to its cap.
struct Answer {
    std::string text;
    std::size_t maxBytes;
    bool tooLong = false;
};

size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    if (answer->text.size() + size * count > answer->maxBytes) {
        answer->tooLong = true;
        return 0;  // libcurl ends the transfer with its write error
    }
    answer->text.append(data, size * count);
    return size * count;
}

bool IsHttpAddress(const std::string& address) {
    try {
        const Poco::URI uri(address);
        return uri.getScheme() == "http" && !uri.getHost().empty();
    } catch (const Poco::Exception&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes,
                                       std::chrono::seconds deadline) {
    const std::string logged = lumo::net::LoggedAddress(address);
    if (!IsHttpAddress(address)) {
        Log::Error("not an http address: ", logged);
        return std::nullopt;
    }
    lumo::net::CurlLimits limits;
    limits.connectSeconds = std::min<long>(limits.connectSeconds, static_cast<long>(deadline.count()));
    limits.totalSeconds = static_cast<long>(deadline.count());
    lumo::net::CurlEasy call(limits);
    Answer answer{{}, maxBytes};
    call.Set(CURLOPT_URL, address.c_str());
    call.Set(CURLOPT_WRITEFUNCTION, &KeepAnswer);
    call.Set(CURLOPT_WRITEDATA, &answer);
    const CURLcode code = call.Perform();
    if (answer.tooLong) {
        Log::Error("GET ", logged, " answered more than ", maxBytes, " bytes");
        return std::nullopt;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        Log::Error("GET ", logged, " took longer than ", deadline.count(), " s");
        return std::nullopt;
    }
    if (code != CURLE_OK) {
        Log::Error("GET ", logged, " failed: ", lumo::net::CurlErrorText(code));
        return std::nullopt;
    }
    const long status = call.ResponseCode();
    if (status < 200 || status > 299) {
        Log::Error("GET ", logged, " answered ", status);
        return std::nullopt;
    }
    return std::move(answer.text);
}
