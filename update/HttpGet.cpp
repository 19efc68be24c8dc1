#include "update/HttpGet.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>

#include <istream>

#include "update/RevloLog.h"

std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes) {
    try {
        const Poco::URI uri(address);
        if (uri.getScheme() != "http" || uri.getHost().empty()) {
            RevloError("not an http address: ", address);
            return std::nullopt;
        }
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(30, 0));
        const std::string target = uri.getPathAndQuery();
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target.empty() ? "/" : target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        const int status = static_cast<int>(response.getStatus());
        if (status < 200 || status > 299) {
            RevloError("GET ", address, " answered ", status);
            return std::nullopt;
        }
        std::string text;
        char chunk[8192];
        while (body.read(chunk, sizeof chunk) || body.gcount() > 0) {
            text.append(chunk, static_cast<std::size_t>(body.gcount()));
            if (text.size() > maxBytes) {
                RevloError("GET ", address, " answered more than ", maxBytes, " bytes");
                return std::nullopt;
            }
        }
        return text;
    } catch (const Poco::Exception& e) {
        RevloError("GET ", address, " failed: ", e.displayText());
    } catch (const std::exception& e) {
        RevloError("GET ", address, " failed: ", e.what());
    }
    return std::nullopt;
}
