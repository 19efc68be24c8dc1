#include "service/core/web/WebServiceClient.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <stdexcept>

#include "common/app/TimeStamp.h"
#include "common/log/LogFront.h"
#include "service/core/UrlEncode.h"
#include "service/core/config/ServiceConfig.h"

namespace {

std::string ActionUrl(const std::string& action, WebParams params) {
    std::string url = GetApiBaseUrl() + action;
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url + BuildActionQuery(std::move(params));
}

// A POST of an empty form; the status and the whole body. Network errors
// and time-outs reach the caller as Poco exceptions.
std::string PostEmptyForm(const std::string& url, const Poco::Timespan* timeout, Poco::Net::HTTPResponse& response) {
    const Poco::URI uri(url);
    if (uri.getHost().empty()) throw Poco::Net::HostNotFoundException("no host in the address");
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    if (timeout != nullptr) {
        session.setTimeout(*timeout, *timeout, *timeout);
    }
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, uri.getPathAndQuery(),
                                   Poco::Net::HTTPMessage::HTTP_1_0);
    Poco::Net::HTMLForm form;
    form.prepareSubmit(request);
    request.setContentLength(0);
    request.setKeepAlive(false);
    form.write(session.sendRequest(request));
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    return body;
}

bool IsSuccessStatus(const Poco::Net::HTTPResponse& response) {
    return response.getStatus() >= 200 && response.getStatus() < 300;
}

std::string CutValue(const std::string& answer, const std::string& word, std::size_t offset) {
    const std::size_t at = answer.find(word);
    if (at == std::string::npos || at + offset + 5 > answer.size()) {
        throw std::runtime_error("no " + word + " in the update time answer");
    }
    return answer.substr(at + offset, 5);
}

}  // namespace

std::string BuildActionQuery(WebParams params) {
    std::string query;
    for (const auto& [key, value] : params) {
        query += UrlEncode(key) + "=" + UrlEncode(value) + "&";
    }
    return query + "timestamp=" + lumo::app::LocalTimeStamp();
}

Poco::JSON::Object CallWebAction(std::string action, WebParams params) {
    const std::string url = ActionUrl(action, std::move(params));
    try {
        const Poco::Timespan oneSecond(1, 0);
        Poco::Net::HTTPResponse response;
        const std::string body = PostEmptyForm(url, &oneSecond, response);
        if (!IsSuccessStatus(response)) {
            Log::Error("HTTPException:", url, static_cast<int>(response.getStatus()), response.getReason());
            return Poco::JSON::Object();
        }
        Poco::JSON::Parser parser;
        return *parser.parse(body).extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Net::HTTPException& e) {
        Log::Error("HTTPException:", url, e.code(), e.displayText());
    } catch (const Poco::Net::NetException& e) {
        Log::Error("NetException:", url, e.code(), e.displayText());
    } catch (const Poco::Exception& e) {
        Log::Error("NetException:", url, e.name());
    } catch (const std::exception& e) {
        Log::Error("NetException:", url, e.what());
    }
    return Poco::JSON::Object();
}

Poco::JSON::Object GetUploadToken(WebParams params) { return CallWebAction("getToken.action", std::move(params)); }

Poco::JSON::Object CancelCourseUpload(WebParams params) {
    return CallWebAction("cancelUploadWeike.action", std::move(params));
}

Poco::JSON::Object InsertTransDuration(WebParams params) {
    return CallWebAction("insertTransDuration.action", std::move(params));
}

Poco::JSON::Object GetUpdateTimeWindow(WebParams params) {
    const std::string url = ActionUrl("weikeUpdateTime.action", std::move(params));
    Log::Info("http api start!", url);
    Poco::Net::HTTPResponse response;
    const std::string answer = PostEmptyForm(url, nullptr, response);
    Log::Info("http api result!", answer);
    if (!IsSuccessStatus(response)) {
        throw Poco::Net::HTTPException("update time window", std::to_string(response.getStatus()));
    }
    Poco::JSON::Object window;
    window.set("startTime", CutValue(answer, "startTime", 10));
    window.set("endTime", CutValue(answer, "endTime", 8));
    return window;
}
