// The package phase of a lesson: its parts sized for the progress reports,
// its small files sent, and the lesson registered with the course server,
// whose answer names the lesson's video id.
#include <json/writer.h>

#include <chrono>
#include <filesystem>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "platform/TickCount.h"
#include "platform/VersionInfo.h"
#include "upload/engine/LessonArchives.h"
#include "upload/engine/LessonFiles.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/fileupload.h"

namespace {

// The service program's product version, as its version resource says.
std::string ServiceVersion() {
    std::string dir;
    lumo::app::GetModuleDirA(dir);
    return platform::VersionInfo::ofFile(std::filesystem::path(dir) / "Velmaro.exe", "ProductVersion").value_or("");
}

// "zmxs" as a whole number, 0 when it is not one.
int ZmxsValue(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used, 10);
        return used == text.size() ? value : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void SetThirdInfoMainVideoId(const std::string& folder, const std::string& value) {
    const std::string file = JoinPath(folder, "thirdinfo.json");
    std::int64_t ignored = 0;
    if (!QueryFileSize(file, &ignored)) {
        return;
    }
    UploadStatusInfo info;
    ReadUploadStatusFile(file, info);
    info.mainvideoid = value;
    WriteUploadStatusFile(file, info);
}

}  // namespace

HttpForm fileupload::RegistrationForm(const UploadTaskInfo& job, const std::string& vadUrl, const std::string& textUrl,
                                      const std::string& thumbnailUrl) {
    const CourseInfo& course = job.course;
    const int z = ZmxsValue(course.zmxs);
    HttpForm form;
    form.AddField("createTime", course.createTime);
    form.AddField("userId", course.userId);
    form.AddField("subject", course.subject);
    form.AddField("phase", course.phase);
    form.AddField("weikeId", course.weikeId);
    form.AddField("zmxs", std::to_string(z & 15));
    form.AddField("engineType", std::to_string(z >> 4));
    form.AddField("teachId", course.teachId);
    form.AddField("className", course.className);
    form.AddField("weikeVideoId", course.weikeVideoId);
    form.AddField("videoLength", course.videoLength);
    form.AddField("translateType", IntToString(course.translateType));
    form.AddField("isContainOffLineAudio", course.isContatinOfflineAudio ? "1" : "0");
    form.AddField("hardWareOption", IntToString(course.hardWareOption));
    const std::size_t bar = course.courseId.find('|');
    form.AddField("courseId", course.courseId.substr(0, bar));
    if (bar != std::string::npos) {
        form.AddField("vavCourseId", course.courseId.substr(bar + 1));
    }
    form.AddField("endTime", course.endTime);
    form.AddField("weikeName", lumo::app::AnsiToUtf8(course.weikeName));
    form.AddField("existPPT", std::to_string(course.uploadvad >> 8));
    form.AddField("exeVersion", ServiceVersion());
    if (job.audiolength == 0) {
        form.AddField("isContainAudio", "1");
    }
    form.AddField("vadUrl", vadUrl);
    form.AddField("textUrl", textUrl);
    form.AddField("thumbnailUrl", thumbnailUrl);
    Json::Value homework;
    const std::string homeworkFile = JoinPath(job.path, "zyInfo.json");
    std::int64_t ignored = 0;
    if (QueryFileSize(homeworkFile, &ignored) && ReadJsonValueFile(homeworkFile, homework)) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "   ";
        builder["emitUTF8"] = true;
        const std::string styled = Json::writeString(builder, homework);
        Log::Info("add homework to server", styled);
        form.AddField("middleHomework", styled);
    }
    return form;
}

std::optional<int> fileupload::PackagePhase(UploadTaskInfo* job) {
    if (job->zipPath.empty()) {
        PackInfoZip(&job->zipPath, job->course.uploadvad != 0, job->path);
    }
    std::int64_t bytes = 0;
    const double textKB = QueryFileSize(job->zipPath, &bytes) ? static_cast<double>(bytes) / 1024 : 0;
    double audioKB = 0;
    if (QueryFileSize(job->audioPath, &bytes) && !job->course.isAudioUpload) {
        audioKB = static_cast<double>(bytes) / 1024;
    }
    job->textlength = static_cast<int>(textKB);
    job->audiolength = static_cast<int>(audioKB);
    _store->update_record(job);
    BeginProgress(job, -2, audioKB, job->videoTatalsize, textKB);
    if (job->isTextUploaded != 0) {
        return std::nullopt;
    }

    _progress.SetThumbnailStep(true);
    std::string vadUrl;
    std::string textUrl;
    std::string thumbnailUrl;
    if (UploadLessonFiles(job, &vadUrl, &textUrl, &thumbnailUrl) != 0) {
        _progress.SetThumbnailStep(false);
        return PassInterrupted(job, kPackageFailed, "fail to upload zip:" + job->zipPath + " ret:7");
    }
    const HttpForm form = RegistrationForm(*job, vadUrl, textUrl, thumbnailUrl);
    const std::string url = _setup.apiBaseUrl + "newUploadWeike.action";
    const std::uint32_t start = platform::TickCount::now();
    Log::Info("begin upload zip:", job->zipPath);
    std::string body;
    std::string etag;
    const int r = PostForm(&form, &body, &job->path, &etag, url, "123.txt");
    job->timeuse += static_cast<int>(platform::TickCount::now() - start);
    _progress.SetThumbnailStep(false);

    const auto clearFlags = [job] {
        job->course.isPptUpload = false;
        job->course.isTextUpload = false;
        job->isTextUploaded = 0;
    };
    if (r != 0) {
        clearFlags();
        return PassInterrupted(job, kPackageFailed,
                               "fail to upload zip:" + job->zipPath + " ret:7 server resp:" + body);
    }
    Log::Info("upload zip success to : ", url, "--", "params:", vadUrl, "--", textUrl, "--", thumbnailUrl);
    Json::Value answer;
    if (!ParseJsonText(body, answer) || !answer.isObject() || !answer.isMember("weikeVideoId")) {
        clearFlags();
        job->status = 0;
        job->nTransState = 1;
        Log::Error("fail to upload zip:", job->zipPath, " ret:7 server resp:", MaskedLogText(body),
                   "服务端处理zip包异常返回微课videoid空");
        return kPackageFailed;
    }
    const Json::Value& id = answer["weikeVideoId"];
    job->course.weikeVideoId = id.isString() ? id.asString() : Json::writeString(Json::StreamWriterBuilder(), id);
    job->course.isPptUpload = true;
    job->course.isTextUpload = true;
    SetThirdInfoMainVideoId(job->path, job->course.weikeVideoId);
    WriteCourseInfo(job->infoJsonPath, job->course);
    Log::Info("finish upload zip:", job->zipPath);
    job->isTextUploaded = 1;
    job->status = 0;
    return kPassDone;
}
