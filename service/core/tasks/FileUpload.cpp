#include "service/core/tasks/FileUpload.h"

#include <Poco/JSON/Parser.h>

#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/tasks/TaskNotice.h"
#include "service/core/web/CurlHttpClient.h"
#include "service/core/web/WebServiceClient.h"

Poco::JSON::Object UploadFile(const std::string& path, std::string* code, const std::string& time,
                              const std::atomic<bool>* stop) {
    const std::string url = GetUploadVideoAddress() + "upload";
    const Poco::JSON::Object token = GetUploadToken({{"method", "upload"}, {"forcedDownload", "false"}});
    if (path.empty()) {
        Log::Error("filePath empty");
        return Poco::JSON::Object();
    }
    try {
        CurlForm form;
        form.AddText("appKey", token.get("appKey").extract<std::string>());
        form.AddText("expires", token.get("expires").extract<std::string>());
        form.AddText("token", token.get("token").extract<std::string>());
        form.AddText("forcedDownload", "false");
        form.AddFile(path, "application/octet-stream");
        std::string progressTime = time;
        CurlRequest request;
        request.SetUrl(url);
        request.SetForm(&form);
        request.SetUserData(&progressTime);
        request.SetProgressFunction(&ReportUploadProgress);
        request.SetCancelFlag(stop);
        const CurlResponse response = CurlHttpClient().Post(request);
        if (response.Code() == 0 && !response.IsHttpError()) {
            Poco::JSON::Parser parser;
            Poco::JSON::Object answer = *parser.parse(response.Body()).extract<Poco::JSON::Object::Ptr>();
            answer.set("time", time);
            return answer;
        }
        Log::Error("fail to upload file:", path, " to url:", url, " http code:", response.Status(), " err[",
                   response.Code(), "]:", response.ErrorText());
        Log::Error("server response body:", response.Body());
        *code = "010004000";
    } catch (const Poco::Exception& e) {
        Log::Error("fail to upload file:", e.displayText());
    } catch (const std::exception& e) {
        Log::Error("fail to upload file:", e.what());
    }
    return Poco::JSON::Object();
}

void ReportUploadProgress(void* user, double sent, double total) {
    if (total < 1024) return;
    Poco::JSON::Object data;
    data.set("time", *static_cast<const std::string*>(user));
    data.set("currentProcess", static_cast<int>(sent / total * 100));
    SendTaskNotice("evaluationFileProcess", data);
}
