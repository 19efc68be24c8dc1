// The upload tool's requests to the course and upload servers, and its
// transfers of files and forms with progress reports.
#include "upload/net/UploadServer.h"

#include <Poco/UUIDGenerator.h>

#include <iostream>

#include "common/app/TimeStamp.h"
#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"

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
    Log::Error("fail to parser contextId server response body:", MaskedLogText(response.body));
    return 3;
}

// What a transfer's progress reports name: the gate and the lesson.
struct ProgressContext {
    TransferGate* gate;
    std::string path;
};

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

void UploadServer::GetServerTime(std::int64_t* timeMs) {
    HttpClient client;
    const HttpResponse response = client.Get(Request(_addresses.clockAddress));
    if (!response.Succeeded()) {
        Log::Error("fail to get server time http code:", TransportFailure(response));
        Log::Error("server response body:", MaskedLogText(response.body));
        return;
    }
    Json::Value answer;
    if (ParseJsonText(response.body, answer) && answer.isObject() && answer["time"].isNumeric()) {
        *timeMs = static_cast<std::int64_t>(answer["time"].asDouble());
        return;
    }
    Log::Error("fail to parser server time http code:", response.httpStatus, " body:", MaskedLogText(response.body));
}

int UploadServer::GetAppKey(std::string* appKey) {
    HttpClient client;
    const HttpResponse response = client.Get(Request(_addresses.apiBaseUrl + "getAppkey.action"));
    if (!response.Succeeded()) {
        Log::Error("fail to get appkey server response http code:", TransportFailure(response));
        Log::Error("server response body:", MaskedLogText(response.body));
        return FailureCode(response);
    }
    Json::Value answer;
    if (ParseJsonText(response.body, answer) && answer.isObject() && answer["appkey"].isString()) {
        *appKey = answer["appkey"].asString();
        return 0;
    }
    Log::Error("fail to parser appkey http code:", response.httpStatus, " body:", MaskedLogText(response.body));
    return 3;
}

int UploadServer::PrepareUpload(int chunks, std::string* contextId, UploadParams* params, std::string weikeId,
                                std::string type, std::string mainVideoId) {
    std::string callbackParams = "weikeId=" + weikeId;
    if (!mainVideoId.empty()) {
        callbackParams += ";mainVideoId=" + mainVideoId;
    }
    const char* callbackKey = CallbackKeyOf(type);
    const std::string callbackUrl = callbackKey != nullptr ? Config(callbackKey) : "";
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
    _signer.SignParams(signedList, &signature);

    ParamList body{{"appKey", signature["appKey"].asString()}, {"expires", Expires(signature)}};
    body.insert(body.end(), typed.begin(), typed.end());
    body.emplace_back("token", signature["token"].asString());
    body.insert(body.end(), storage.begin(), storage.end());

    HttpRequest request = Request(_addresses.uploadVideoAddress + "prepare");
    request.SetBody(JoinParamsEncoded(body));
    HttpClient client;
    const HttpResponse response = client.Post(request, "");
    if (!response.Succeeded()) {
        Log::Error("fail to get contextId server response http code:", TransportFailure(response));
        return FailureCode(response);
    }
    return TakeContext(response, contextId, params);
}

int UploadServer::PrepareContext(int chunks, std::string* contextId, UploadParams* params) {
    const std::string method = "prepare/" + *contextId;
    ParamList signedList{{"method", method}};
    if (chunks > 1) {
        signedList.emplace_back("chunks", std::to_string(chunks));
    }
    Json::Value signature;
    _signer.SignParams(signedList, &signature);
    ParamList query{{"appKey", signature["appKey"].asString()}, {"expires", Expires(signature)}};
    if (chunks > 1) {
        query.emplace_back("chunks", std::to_string(chunks));
    }
    query.emplace_back("token", signature["token"].asString());

    HttpRequest request = Request(_addresses.uploadVideoAddress + "prepare/" + UrlEncode(*contextId));
    request.query = JoinParamsEncoded(query);
    HttpClient client;
    const HttpResponse response = client.Get(request);
    if (!response.Succeeded()) {
        Log::Error("fail to prepare/contextId server response http code:", TransportFailure(response));
        return FailureCode(response);
    }
    return TakeContext(response, contextId, params);
}

HttpRequest UploadServer::Request(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.mayGoOn = [this](int waitMs) { return _gate.GatesOpen(waitMs); };
    return request;
}

std::string UploadServer::Config(const char* key) const {
    return _addresses.uploadConfig ? _addresses.uploadConfig(key) : "";
}

int UploadServer::MakeFilePath(std::string* text) {
    std::string key;
    if (const int code = GetAppKey(&key); code != 0) {
        std::cout << "fail to get appKey ret:" << code << std::endl;
        return code;
    }
    *text += key + "/" + lumo::app::LocalTimeStamp() + "/" +
             Poco::UUIDGenerator::defaultGenerator().createRandom().toString() + ".mp4";
    return 0;
}

// Runs one transfer for the lesson `key`: with a progress context while the
// gate reports the lesson's progress, else aborted at its first report.
template <typename Send>
int UploadServer::Transfer(std::string* outBody, std::string* outEtag, const std::string& url, const std::string& label,
                           HttpRequest request, Send send) {
    ProgressContext context{&_gate, request.key};
    if (_gate.TrackStarted(request.key)) {
        request.progressContext = &context;
    }
    request.SetProgress([](void* data, double now, double total) {
        auto* progress = static_cast<ProgressContext*>(data);
        return progress->gate->OnTransferProgress(progress->path, now, total);
    });
    const HttpResponse response = send(std::move(request));
    *outBody = response.body;
    *outEtag = response.etag;
    if (response.Succeeded() && response.AnsweredAfterWholeBody()) {
        return 0;
    }
    Log::Error("fail to upload file:", label, " to url:", url);
    Log::Error("server response http code:", response.httpStatus, " err[", response.curlCode,
               "]:", CurlErrorText(response.curlCode));
    if (response.Succeeded()) {
        // A success said before the server had all the bytes is not a
        // success for them: nothing counts as stored.
        Log::Error("server answered after ", response.sentBeforeAnswer, " of ", response.requestBytes,
                   " bytes: not stored");
    }
    Log::Error("server response body:", MaskedLogText(response.body));
    return 2;
}

int UploadServer::UploadFile(std::vector<std::string> headers, std::string* outBody, const std::string* key,
                             std::string* outEtag, std::string url, FileSlice file) {
    if (file.path.empty()) {
        Log::Error("invalid params,when try to upload file to server:", url);
        return 1;
    }
    HttpRequest request = Request(url);
    request.key = *key;
    request.headers = std::move(headers);
    const std::string label = file.path;
    request.file = std::move(file);
    return Transfer(outBody, outEtag, url, label, std::move(request),
                    [](HttpRequest r) { return HttpClient().PutFile(r, r.key); });
}

int UploadServer::PostForm(const HttpForm* form, std::string* outBody, const std::string* key, std::string* outEtag,
                           std::string url, std::string label) {
    if (label.empty()) {
        Log::Error("invalid params,when try to upload file to server:", url);
        return 1;
    }
    HttpRequest request = Request(url);
    request.key = *key;
    request.form = form;
    return Transfer(outBody, outEtag, url, label, std::move(request),
                    [](HttpRequest r) { return HttpClient().Post(r, r.key); });
}

int UploadServer::NotifyFileServer(const std::string& method, const ParamList& signedList, const ParamList& sentTail,
                                   const char* successLine) {
    ParamList list{{"method", method}};
    list.insert(list.end(), signedList.begin(), signedList.end());
    Json::Value signature;
    _signer.SignParams(list, &signature);
    // contextId leads the signed pairs; the token follows it in the body.
    ParamList body{{"appKey", signature["appKey"].asString()},
                   {"expires", Int64ToString(static_cast<std::int64_t>(signature["expires"].asDouble()))},
                   signedList.front(),
                   {"token", signature["token"].asString()}};
    body.insert(body.end(), sentTail.begin(), sentTail.end());
    HttpRequest request = Request(_addresses.uploadVideoAddress + method);
    request.SetBody(JoinParamsEncoded(body));
    HttpClient client;
    const HttpResponse response = client.Post(request, "");
    Json::Value answer;
    // Only an answer that succeeded counts, whatever its body says.
    if (response.Succeeded() && ParseJsonText(response.body, answer) && answer.isObject() &&
        answer.isMember("contextId")) {
        Log::Info(successLine, MaskedLogText(response.body));
        return 0;
    }
    Log::Error("fail to notigy fileserver response body:", MaskedLogText(response.body));
    return 3;
}

int UploadServer::CompleteUpload(std::string contextId, std::string md5) {
    const ParamList tail{{"forcedDownload", "false"}, {"md5", md5}};
    ParamList signedList{{"contextId", contextId}};
    signedList.insert(signedList.end(), tail.begin(), tail.end());
    return NotifyFileServer("complete", signedList, tail, "success complete file:");
}

int UploadServer::UpdateFile(std::uint64_t length, int status, std::string contextId, std::string md5) {
    const ParamList tail{{"forcedDownload", "false"},
                         {"length", UInt64ToString(length)},
                         {"md5", md5},
                         {"status", std::to_string(status)}};
    ParamList signedList{{"contextId", contextId}};
    signedList.insert(signedList.end(), tail.begin(), tail.end());
    return NotifyFileServer("updateFile", signedList, tail, "success to notigy fileserver response body:");
}
