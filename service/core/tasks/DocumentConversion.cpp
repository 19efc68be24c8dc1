#include "service/core/tasks/DocumentConversion.h"

#include <Poco/Exception.h>
#include <Poco/String.h>

#include <map>

#include "common/log/LogFront.h"
#include "service/core/UrlEncode.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/web/CurlHttpClient.h"
#include "service/core/web/WebServiceClient.h"

std::string JoinQueryParams(const std::vector<std::pair<std::string, std::string>>& params) {
    std::string joined;
    for (const auto& [name, value] : params) {
        if (!joined.empty()) joined += "&";
        joined += name + "=" + UrlEncode(value);
    }
    return joined;
}

std::string ConversionAddress(const std::string& uploadAddress) {
    const std::size_t files = uploadAddress.rfind("files");
    if (files == std::string::npos || files < 4) return uploadAddress + "converts/start";
    return uploadAddress.substr(0, files - 4) + "converts/start";
}

std::string ConversionType(const std::string& path) {
    static const std::map<std::string, std::string> types = {{"doc", "0"},  {"docx", "0"}, {"rtf", "0"},
                                                             {"ppt", "1"},  {"pptx", "1"}, {"pps", "1"},
                                                             {"ppsx", "1"}, {"xls", "2"},  {"xlsx", "2"}};
    const std::size_t dot = path.rfind('.');
    const std::string extension = Poco::toLower(dot == std::string::npos ? path : path.substr(dot + 1));
    const auto type = types.find(extension);
    return type == types.end() ? "" : type->second;
}

bool ConvertDocument(const std::string& path, const std::string& contextId, std::string* result,
                     const std::atomic<bool>* stop) {
    const std::string address = ConversionAddress(GetUploadVideoAddress());
    Log::Info(address);
    try {
        const std::string type = ConversionType(path);
        if (type.empty()) return false;
        Log::Info("convType", type);
        const Poco::JSON::Object token = GetUploadToken({{"method", "convert"},
                                                         {"forcedDownload", "false"},
                                                         {"convType", type},
                                                         {"priority", "0"},
                                                         {"contextId", contextId}});
        Log::Info("token");
        CurlRequest request;
        request.SetUrl(address);
        request.SetBody(JoinQueryParams({{"forcedDownload", "false"},
                                         {"appKey", token.get("appKey").extract<std::string>()},
                                         {"expires", token.get("expires").extract<std::string>()},
                                         {"token", token.get("token").extract<std::string>()},
                                         {"contextId", contextId},
                                         {"convType", type},
                                         {"priority", "0"}}));
        request.SetCancelFlag(stop);
        const CurlResponse response = CurlHttpClient().Post(request);
        if (response.Code() == 0 && !response.IsHttpError()) {
            *result = response.Body();
            return true;
        }
        Log::Error("server response http code:", response.Status(), " err[", response.Code(),
                   "]:", response.ErrorText());
        Log::Error("server response body:", response.Body());
    } catch (const Poco::Exception& e) {
        Log::Error("fail to convert file ", e.displayText());
    } catch (const std::exception& e) {
        Log::Error("fail to convert file ", e.what());
    }
    return false;
}
