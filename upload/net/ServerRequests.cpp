// The engine's small exchanges with the servers: the course server's clock,
// the course web service's application key and the upload contexts.
#include <iostream>

#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "upload/engine/fileupload.h"

namespace {

std::string TransportFailure(const HttpResponse& response) {
    return std::to_string(response.httpStatus) + " err[" + std::to_string(response.curlCode) +
           "]:" + CurlErrorText(response.curlCode);
}

// A failed exchange's code: the libcurl result, else the HTTP status.
int FailureCode(const HttpResponse& response) {
    return response.curlCode != 0 ? response.curlCode : response.httpStatus;
}

const char* CallbackKeyOf(const std::string& type) {
    if (type == "video") return "CallBackUrl";
    if (type == "audio") return "AudioCallBackUrl";
    if (type == "audioOff") return "OfflineAudioCallBackUrlALL";
    if (type == "zip") return "OfflineAudioCallBackUrlHalf";
    return nullptr;
}

const char* ExtensionOf(const std::string& type) {
    if (type == "video") return "mp4";
    if (type == "audio" || type == "audioOff") return "mp3";
    if (type == "zip") return "zip";
    return nullptr;
}

// The signed answer's three values as they are sent.
std::string Expires(const Json::Value& signature) {
    return Int64ToString(static_cast<std::int64_t>(signature["expires"].asDouble()));
}

// Handles a prepare answer: 0 with the context, or 3.
int TakeContext(const HttpResponse& response, std::string* contextId, UploadParams* params) {
    Json::Value answer;
    if (ParseJsonText(response.body, answer) && answer.isObject() && answer["contextId"].isString()) {
        ParseUploadParams(params, answer);
        *contextId = answer["contextId"].asString();
        return 0;
    }
    WriteLogLine(2, "fail to parser contextId server response body:" + MaskedLogText(response.body));
    return 3;
}

}  // namespace

void ParseUploadParams(UploadParams* params, const Json::Value& answer) {
    if (answer.isMember("storageType") && answer["storageType"].isIntegral()) {
        params->storageType = answer["storageType"].asInt();
    }
    if (answer["url"].isString()) {
        params->url = answer["url"].asString();
    }
    if (answer["contextId"].isString()) {
        params->contextId = answer["contextId"].asString();
    }
    if (!answer.isMember("uploads")) {
        return;
    }
    const Json::Value& uploads = answer["uploads"];
    params->uploads.clear();
    if (!uploads.isArray()) {
        return;
    }
    for (const Json::Value& element : uploads) {
        UploadTarget target;
        if (element.isObject()) {
            target.host = element["host"].isString() ? element["host"].asString() : "";
            target.method = element["method"].isString() ? element["method"].asString() : "";
            const Json::Value& headers = element["headers"];
            if (headers.isObject()) {
                for (const std::string& name : headers.getMemberNames()) {
                    if (headers[name].isString()) {
                        target.headers.emplace_back(name, headers[name].asString());
                    } else {
                        target.headers.emplace_back("", "");
                    }
                }
            }
        }
        params->uploads.push_back(std::move(target));
    }
}

void fileupload::GetServerTime(std::int64_t* timeMs) {
    HttpClient client;
    const HttpResponse response = client.Get(Request(_setup.clockAddress));
    if (!response.Succeeded()) {
        WriteLogLine(2, "fail to get server time http code:" + TransportFailure(response));
        WriteLogLine(2, "server response body:" + MaskedLogText(response.body));
        return;
    }
    Json::Value answer;
    if (ParseJsonText(response.body, answer) && answer.isObject() && answer["time"].isNumeric()) {
        *timeMs = static_cast<std::int64_t>(answer["time"].asDouble());
        return;
    }
    WriteLogLine(2, "fail to parser server time http code:" + std::to_string(response.httpStatus) +
                        " body:" + MaskedLogText(response.body));
}

int fileupload::GetAppKey(std::string* appKey) {
    HttpClient client;
    const HttpResponse response = client.Get(Request(_setup.apiBaseUrl + "getAppkey.action"));
    if (!response.Succeeded()) {
        WriteLogLine(2, "fail to get appkey server response http code:" + TransportFailure(response));
        WriteLogLine(2, "server response body:" + MaskedLogText(response.body));
        return FailureCode(response);
    }
    Json::Value answer;
    if (ParseJsonText(response.body, answer) && answer.isObject() && answer["appkey"].isString()) {
        *appKey = answer["appkey"].asString();
        return 0;
    }
    WriteLogLine(2, "fail to parser appkey http code:" + std::to_string(response.httpStatus) +
                        " body:" + MaskedLogText(response.body));
    return 3;
}

int fileupload::PrepareUpload(int chunks, std::string* contextId, UploadParams* params, std::string weikeId,
                              std::string type, std::string mainVideoId) {
    std::string callbackParams = "weikeId=" + weikeId;
    if (!mainVideoId.empty()) {
        callbackParams += ";mainVideoId=" + mainVideoId;
    }
    const char* callbackKey = CallbackKeyOf(type);
    const std::string callbackUrl =
        callbackKey != nullptr && _setup.uploadConfig ? _setup.uploadConfig(callbackKey) : "";
    ParamList typed{{"callbackMethod", "GET"}, {"callbackParams", callbackParams}, {"callbackUrl", callbackUrl}};
    if (chunks > 1) {
        std::string storagePath;
        MakeFilePath(&storagePath);  // empty when no key can be had
        typed.emplace_back("chunks", std::to_string(chunks));
        typed.emplace_back("filePath", storagePath);
    } else if (const char* ext = ExtensionOf(type); ext != nullptr) {
        typed.emplace_back("ext", ext);
    }
    const ParamList storage{{"uploadToThirdPartyStorage", "true"}, {"storageSource", "oss"}};

    ParamList signedList{{"method", "prepare"}};
    signedList.insert(signedList.end(), typed.begin(), typed.end());
    signedList.insert(signedList.end(), storage.begin(), storage.end());
    Json::Value signature;
    SignParams(signedList, &signature);

    ParamList body{{"appKey", signature["appKey"].asString()}, {"expires", Expires(signature)}};
    body.insert(body.end(), typed.begin(), typed.end());
    body.emplace_back("token", signature["token"].asString());
    body.insert(body.end(), storage.begin(), storage.end());

    HttpRequest request = Request(_setup.uploadVideoAddress + "prepare");
    request.SetBody(JoinParamsEncoded(body));
    HttpClient client;
    const HttpResponse response = client.Post(request, "");
    if (!response.Succeeded()) {
        WriteLogLine(2, "fail to get contextId server response http code:" + TransportFailure(response));
        return FailureCode(response);
    }
    return TakeContext(response, contextId, params);
}

int fileupload::PrepareContext(int chunks, std::string* contextId, UploadParams* params) {
    const std::string method = "prepare/" + *contextId;
    ParamList signedList{{"method", method}};
    if (chunks > 1) {
        signedList.emplace_back("chunks", std::to_string(chunks));
    }
    Json::Value signature;
    SignParams(signedList, &signature);
    ParamList query{{"appKey", signature["appKey"].asString()}, {"expires", Expires(signature)}};
    if (chunks > 1) {
        query.emplace_back("chunks", std::to_string(chunks));
    }
    query.emplace_back("token", signature["token"].asString());

    HttpRequest request = Request(_setup.uploadVideoAddress + "prepare/" + UrlEncode(*contextId));
    request.query = JoinParamsEncoded(query);
    HttpClient client;
    const HttpResponse response = client.Get(request);
    if (!response.Succeeded()) {
        WriteLogLine(2, "fail to prepare/contextId server response http code:" + TransportFailure(response));
        return FailureCode(response);
    }
    return TakeContext(response, contextId, params);
}
