// The upload server is told that a file is whole: "complete" after a
// chunked video, "updateFile" after a file stored in one piece elsewhere.
#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "upload/engine/fileupload.h"

int fileupload::NotifyFileServer(const std::string& method, const ParamList& signedList, const ParamList& sentTail,
                                 const char* successLine) {
    ParamList list{{"method", method}};
    list.insert(list.end(), signedList.begin(), signedList.end());
    Json::Value signature;
    SignParams(list, &signature);
    // contextId leads the signed pairs; the token follows it in the body.
    ParamList body{{"appKey", signature["appKey"].asString()},
                   {"expires", Int64ToString(static_cast<std::int64_t>(signature["expires"].asDouble()))},
                   signedList.front(),
                   {"token", signature["token"].asString()}};
    body.insert(body.end(), sentTail.begin(), sentTail.end());
    HttpRequest request = Request(_setup.uploadVideoAddress + method);
    request.SetBody(JoinParamsEncoded(body));
    HttpClient client;
    const HttpResponse response = client.Post(request, "");
    Json::Value answer;
    // Only an answer that succeeded counts, whatever its body says.
    if (response.Succeeded() && ParseJsonText(response.body, answer) && answer.isObject() &&
        answer.isMember("contextId")) {
        LogLine(LogSink::Instance(), 8).GetStream() << successLine << MaskedLogText(response.body) << std::endl;
        return 0;
    }
    LogLine(LogSink::Instance(), 2).GetStream()
        << "fail to notigy fileserver response body:" << MaskedLogText(response.body) << std::endl;
    return 3;
}

int fileupload::CompleteUpload(std::string contextId, std::string md5) {
    const ParamList tail{{"forcedDownload", "false"}, {"md5", md5}};
    ParamList signedList{{"contextId", contextId}};
    signedList.insert(signedList.end(), tail.begin(), tail.end());
    return NotifyFileServer("complete", signedList, tail, "success complete file:");
}

int fileupload::UpdateFile(std::uint64_t length, int status, std::string contextId, std::string md5) {
    const ParamList tail{{"forcedDownload", "false"},
                         {"length", UInt64ToString(length)},
                         {"md5", md5},
                         {"status", std::to_string(status)}};
    ParamList signedList{{"contextId", contextId}};
    signedList.insert(signedList.end(), tail.begin(), tail.end());
    return NotifyFileServer("updateFile", signedList, tail, "success to notigy fileserver response body:");
}
