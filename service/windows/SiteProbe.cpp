#include "service/windows/SiteProbe.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <cstdlib>

#include "common/log/LogFront.h"
#include "service/core/web/CurlUploader.h"

SiteAnswer ProbeSite(const std::string& url, const std::atomic<bool>& stop, std::time_t localNow) {
    SiteAnswer answer;
    std::string reply;
    CurlUploader uploader(&stop);
    const int result = uploader.Get(url, &reply);
    if (result != 0) {
        Log::Info("login environment: the site did not answer: ", result);
        return answer;
    }
    answer.reachable = true;
    answer.clockKnown = ReadSiteClockOffset(reply, localNow, answer.offsetSeconds);
    return answer;
}

bool ReadSiteClockOffset(const std::string& answer, std::time_t localNow, long long& offsetSeconds) {
    try {
        const Poco::Dynamic::Var parsed = Poco::JSON::Parser().parse(answer);
        if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) return false;
        const auto object = parsed.extract<Poco::JSON::Object::Ptr>();
        if (!object->has("code") || !object->has("time")) return false;
        if (object->get("code").convert<std::string>() != "0") return false;
        const Poco::Dynamic::Var time = object->get("time");
        if (!time.isNumeric()) return false;
        const long long serverSeconds = time.convert<Poco::Int64>() / 1000;
        offsetSeconds = std::llabs(serverSeconds - static_cast<long long>(localNow));
        return true;
    } catch (const Poco::Exception& e) {
        Log::Info("login environment: the site's answer is not its time: ", e.displayText());
        return false;
    }
}
