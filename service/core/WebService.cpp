#include "service/core/WebService.h"

#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "common/app/TimeStamp.h"
#include "service/core/UrlEncode.h"
#include "service/core/config/ServiceConfig.h"
#include "service/log/ServiceLog.h"

std::string BuildActionQuery(const WebParameters& parameters) {
    std::string query;
    for (const auto& [key, value] : parameters) query += key + "=" + UrlEncode(value) + "&";
    return query + "timestamp=" + lumo::app::LocalTimeStamp();
}

Poco::JSON::Object CallWebAction(const std::string& action, const WebParameters& parameters) {
    std::string url = GetApiBaseUrl() + action;
    url += (url.find('?') == std::string::npos ? "?" : "&") + BuildActionQuery(parameters);
    try {
        const Poco::URI uri(url);
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        const Poco::Timespan second(1, 0);
        session.setTimeout(second, second, second);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, uri.getPathAndQuery(),
                                       Poco::Net::HTTPMessage::HTTP_1_0);
        Poco::Net::HTMLForm form;
        form.setEncoding(Poco::Net::HTMLForm::ENCODING_URL);
        form.prepareSubmit(request);
        request.setKeepAlive(false);
        form.write(session.sendRequest(request));
        Poco::Net::HTTPResponse response;
        std::string body;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
        Poco::JSON::Parser parser;
        return *parser.parse(body).extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Net::HTTPException& e) {
        ServiceLog::Error("HTTPException:", url, e.code(), e.displayText());
    } catch (const Poco::Net::NetException& e) {
        ServiceLog::Error("NetException:", url, e.code(), e.displayText());
    } catch (const Poco::Exception& e) {
        ServiceLog::Error("NetException:", url, e.name());
    } catch (const std::exception& e) {
        ServiceLog::Error("NetException:", url, e.what());
    }
    return Poco::JSON::Object();
}

Poco::JSON::Object CancelCourseUpload(const WebParameters& parameters) {
    return CallWebAction("cancelUploadWeike.action", parameters);
}
