// Whole lessons through the engine's own upload procedure against the
// servers' peer: the package phase with its small files and registration,
// the audio, the video in chunks and its completion, pass by pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/FileContents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"
#include "upload/engine/LessonFiles.h"
#include "upload/engine/tests/UploadFixture.h"

namespace {

namespace fs = std::filesystem;
using sendrel::test::UploadRequests;
using Names = std::vector<std::string>;

// The engine's procedure, each pass's result noted.
class NotedProcedure : public TaskProcedure {
public:
    int RunPass(fileupload& engine, UploadTaskInfo& job) override {
        const int result = TaskProcedure::RunPass(engine, job);
        std::lock_guard<std::mutex> lock(_mutex);
        _results.push_back(result);
        return result;
    }
    std::vector<int> Results() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _results;
    }

private:
    std::mutex _mutex;
    std::vector<int> _results;
};

class LessonUpload : public UploadRequests {
protected:
    std::shared_ptr<UploadProcedure> Procedure() override { return procedure; }

    // A picture made by FFmpeg.
    static void Picture(const fs::path& file, const std::string& size) {
        int code = -1;
        lumo::test::CommandOutput({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size,
                                   "-frames:v", "1", file.string()},
                                  &code);
        ASSERT_EQ(code, 0);
    }

    // A lesson as the recorder leaves it, with two slide thumbnails, and
    // its job waiting in the store.
    UploadTaskInfo Lesson(const std::string& info) {
        UploadTaskInfo job = Job(15 * 1024 * 1024, "第一课", false);
        const fs::path folder = job.path;
        std::ofstream(folder / "info.json") << info;
        std::ofstream(folder / "text.txt") << "字幕";
        fs::create_directories(folder / "vad");
        Picture(folder / "vad" / "1.png", "640x360");
        Picture(folder / "vad" / "2.png", "640x360");
        std::ofstream(folder / "vad" / "vad.json")
            << R"({"imageType":"ppt","thumbname":"1.png","time":1000,"url":"","contextId":""})"
            << "\n"
            << R"({"imageType":"ppt","thumbname":"2.png","time":9000,"url":"","contextId":""})"
            << "\n";
        job.IsDdxc = 1;
        ReadCourseInfo((folder / "info.json").string(), job.course);
        EXPECT_TRUE(engine->Store()->add_record(&job));
        return job;
    }

    std::shared_ptr<NotedProcedure> procedure = std::make_shared<NotedProcedure>();
};

constexpr const char* kInfo =
    R"({"userId":"u1","weikeId":"w1","weikeName":"光的折射","courseId":"123|456","zmxs":"35","isUploadVad":1})";

TEST_F(LessonUpload, AWholeLesson) {
    const UploadTaskInfo job = Lesson(kInfo);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return procedure->Results().size() >= 3; }, std::chrono::seconds(60)));
    EXPECT_EQ(procedure->Results(), (std::vector<int>{12, 12, 0}));

    // The package phase: both thumbnails, their list, the text, the cover.
    const auto small = peer.CallsTo("/up/upload");
    Names files;
    for (const auto& call : small) {
        EXPECT_TRUE(call.tokenValid);
        files.push_back(call.fileName);
    }
    EXPECT_EQ(files, (Names{"1.png", "2.png", "temp.json", "text.txt", "Main.png", "audio.mp3"}));
    std::list<ThumbRecord> thumbs;
    ASSERT_TRUE(ReadThumbRecords(job.path + "/vad/temp.json", thumbs));
    ASSERT_EQ(thumbs.size(), 2u);
    for (const ThumbRecord& thumb : thumbs) {
        EXPECT_FALSE(thumb.url.empty()) << thumb.thumbname;
    }
    int code = -1;
    EXPECT_EQ(lumo::test::CommandOutput({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                                         "-of", "csv=p=0", job.path + "/vad/Main.png"},
                                        &code),
              "266,156\n");

    const auto registration = peer.CallsTo("/api/newUploadWeike.action");
    ASSERT_EQ(registration.size(), 1u);
    const auto& form = registration[0];
    EXPECT_EQ(form.Names(), (Names{"createTime",
                                   "userId",
                                   "subject",
                                   "phase",
                                   "weikeId",
                                   "zmxs",
                                   "engineType",
                                   "teachId",
                                   "className",
                                   "weikeVideoId",
                                   "videoLength",
                                   "translateType",
                                   "isContainOffLineAudio",
                                   "hardWareOption",
                                   "courseId",
                                   "vavCourseId",
                                   "endTime",
                                   "weikeName",
                                   "existPPT",
                                   "exeVersion",
                                   "vadUrl",
                                   "textUrl",
                                   "thumbnailUrl"}));
    EXPECT_EQ(form.Field("courseId"), "123");
    EXPECT_EQ(form.Field("vavCourseId"), "456");
    EXPECT_EQ(form.Field("zmxs"), "3");
    EXPECT_EQ(form.Field("engineType"), "2");
    EXPECT_EQ(form.Field("weikeName"), "光的折射");
    EXPECT_NE(form.Field("vadUrl"), "");
    EXPECT_NE(form.Field("thumbnailUrl"), "");

    // The video: two chunks, then "complete" with the whole file's MD5.
    EXPECT_EQ(peer.CallsTo("/up/0/upload").size(), 1u);
    EXPECT_EQ(peer.CallsTo("/up/1/upload").size(), 1u);
    const auto complete = peer.CallsTo("/up/complete");
    ASSERT_EQ(complete.size(), 1u);
    const std::string md5sum = lumo::test::CommandOutput({"/usr/bin/md5sum", job.videoPath}, &code);
    EXPECT_EQ(complete[0].Field("md5"), md5sum.substr(0, 32));

    CourseInfo course;
    ASSERT_TRUE(ReadCourseInfo(job.path + "/info.json", course));
    EXPECT_EQ(course.weikeVideoId, "v9");
    EXPECT_TRUE(course.isVideoUpload);
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return Stored(job.path).nTransState == -1; }, std::chrono::seconds(3)));
    // One final notice, when the lesson is done.
    int finals = 0;
    while (const auto notice = receiver->NextOf("updateprocess", 1000)) {
        finals += notice->data->getValue<int>("transStatus") == 1 ? 1 : 0;
    }
    EXPECT_EQ(finals, 1);
}

// A registration the course server does not answer with the lesson's id:
// the package phase fails (7), its flags stay clear, the job waits.
TEST_F(LessonUpload, RegistrationWithoutTheLessonsId) {
    peer.AnswerAlways("/api/newUploadWeike.action", 200, R"({"code":1})");
    const UploadTaskInfo job = Lesson(kInfo);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return !procedure->Results().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(procedure->Results()[0], 7);
    EXPECT_EQ(Stored(job.path).nTransState, 1);
    EXPECT_TRUE(peer.CallsTo("/up/0/upload").empty());
    CourseInfo course;
    ReadCourseInfo(job.path + "/info.json", course);
    EXPECT_FALSE(course.isPptUpload);
    EXPECT_EQ(course.weikeVideoId, "");
}

TEST_F(UploadRequests, SingleFiles) {
    UploadTaskInfo job = Job(2000, "small");
    const std::string file = job.audioPath;
    engine->BeginProgress(&job, -2, 0, 0, 0);
    struct Case {
        const char* name;
        int refusals;
        std::string answer;
        int result;
        std::string url;
        std::string contextId;
        std::size_t attempts;
    };
    const Case cases[] = {
        {"url and context", 0, R"({"msg":"upload success","url":"u","contextId":"c"})", 0, "u", "c", 1},
        {"length only", 0, R"({"length":5})", 0, "kept", "kept", 1},
        {"refused three times", 3, R"({"msg":"no"})", 3, "kept", "kept", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = peer.CallsTo("/up/upload").size();
        peer.Answer("/up/upload", std::max(c.refusals, 1), 200, c.answer);
        std::string url = "kept";
        std::string contextId = "kept";
        std::string etag;
        lumo::test::LogCapture log;
        const UploadParams none;
        EXPECT_EQ(engine->UploadSingleFile(&job, &none, &etag, &file, &url, &contextId), c.result);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(contextId, c.contextId);
        const auto calls = peer.CallsTo("/up/upload");
        ASSERT_EQ(calls.size() - before, c.attempts);
        EXPECT_EQ(calls.back().Names(), (Names{"appKey", "expires", "callbackParams", "token"}));
        EXPECT_TRUE(calls.back().tokenValid);
        if (c.refusals == 3) {
            EXPECT_TRUE(log.contains("fail to upload file:" + file + "3 times return")) << log.text();
        }
    }

    // The offline package to external storage, whose PUT gives no ETag:
    // "updateFile" carries the package's MD5 and length.
    peer.SetStorage(5, 1, {});
    std::string contextId;
    UploadParams params;
    ASSERT_EQ(engine->PrepareUpload(1, &contextId, &params, "w1", "zip", ""), 0);
    job.offlineZipPath = file;
    job.course.offlineAudioContextId = contextId;
    std::string etag;
    EXPECT_EQ(engine->UploadOfflinePackage(&job, &params, &etag), 0);
    const auto update = peer.CallsTo("/up/updateFile");
    ASSERT_EQ(update.size(), 1u);
    int code = -1;
    EXPECT_EQ(update[0].Field("md5"), lumo::test::CommandOutput({"/usr/bin/md5sum", file}, &code).substr(0, 32));
    EXPECT_EQ(update[0].Field("length"), "5000");
    EXPECT_EQ(update[0].Field("contextId"), contextId);
    EXPECT_EQ(job.isAudioUploaded, 1);
}

}  // namespace
