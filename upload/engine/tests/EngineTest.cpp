// The upload engine at work in the test's process: real lesson folders with
// FFmpeg-made recordings, the real job store "upload.db", the registry, and
// the notices read back from a socket as the service gets them. The upload
// procedure is scripted: each pass returns the next result of its script.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "platform/FileContents.h"
#include "platform/Registry.h"
#include "platform/TickCount.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "upload/engine/fileupload.h"
#include "upload/engine/tests/HalfSentJob.h"
#include "upload/engine/tests/NoticeReceiver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using sendrel::test::NoticeReceiver;

std::atomic<std::uint64_t> g_ticks{5000000};

std::string ReadAll(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    return lumo::test::WaitUntil(done, std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(50));
}

// A recording as the recorder leaves it (moov at the end); noisy pictures
// make it large quickly.
void Record(const fs::path& file, const std::string& seconds, bool large) {
    fs::create_directories(file.parent_path());
    const std::string source =
        large ? "testsrc2=size=640x360:rate=25,noise=alls=40:allf=t" : "testsrc2=size=160x120:rate=10";
    int code = -1;
    const std::string out = lumo::test::CommandOutput(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", seconds, "-c:v", "libx264",
         "-preset", "ultrafast", "-qp", large ? "0" : "30", "-pix_fmt", "yuv420p", file.string()},
        &code);
    ASSERT_EQ(code, 0) << out;
}

std::string InfoJson(const std::string& userId, const std::string& weikeId, const std::string& name) {
    std::string text = "{\"weikeName\":\"" + name + "\",\"isUploadVad\":0";
    if (!userId.empty()) {
        text += ",\"userId\":\"" + userId + "\"";
    }
    if (!weikeId.empty()) {
        text += ",\"weikeId\":\"" + weikeId + "\"";
    }
    return text + "}";
}

// The upload procedure of a test: it notes each pass, reports progress the
// way a transfer would when asked to, and returns its script's results one
// by one (the last one again when the script is through).
class ScriptedProcedure : public UploadProcedure {
public:
    explicit ScriptedProcedure(std::vector<int> results, bool progress = false)
        : _results(std::move(results)), _progress(progress) {}

    int RunPass(fileupload& engine, UploadTaskInfo& job) override {
        int result = 0;
        int pass = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            pass = static_cast<int>(_passes.size());
            _passes.push_back(job.path);
            result = _results[std::min(_passes.size(), _results.size()) - 1];
        }
        if (_progress) {
            // The phases: text (-2), audio (-1), then the video's chunks.
            engine.BeginProgress(&job, std::min(pass, 2) - 2, job.audiolength, job.videoTatalsize, job.textlength);
            for (int i = 1; i <= 12; ++i) {
                g_ticks += 100;
                const int bytes = pass * 100000 + i * 1000;
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    _tickOfBytes[bytes] = g_ticks;
                }
                engine.ReportProgress(job.path, i * 8, bytes);
            }
        }
        return result;
    }

    std::vector<std::string> Passes() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _passes;
    }
    // The tick at which that byte count was reported.
    std::uint64_t TickOf(int bytes) const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _tickOfBytes.at(bytes);
    }

private:
    mutable std::mutex _mutex;
    std::vector<int> _results;
    bool _progress;
    std::vector<std::string> _passes;
    std::map<int, std::uint64_t> _tickOfBytes;
};

struct StoredJob {
    std::string path;
    int state = -1;
    std::string userId;
};

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        g_ticks = 5000000;
        platform::TickCount::setSource([] { return g_ticks.load(); });
    }
    void TearDown() override { platform::TickCount::setSource({}); }

    std::unique_ptr<fileupload> Made(std::shared_ptr<UploadProcedure> procedure = nullptr) {
        fileupload::Setup setup;
        setup.send = receiver;
        setup.procedure = std::move(procedure);
        return std::make_unique<fileupload>(setup);
    }
    std::unique_ptr<fileupload> Started(std::shared_ptr<UploadProcedure> procedure = nullptr) {
        auto engine = Made(std::move(procedure));
        EXPECT_TRUE(engine->Start());
        return engine;
    }

    static fs::path DataFolder() { return lumo::test::TestRoot() / "data" / "lumo"; }
    static fs::path Db() { return DataFolder() / "upload.db"; }

    // A lesson folder with its description, caption text and one slide, and
    // a small recording unless told otherwise.
    static fs::path Lesson(const std::string& name, const std::string& info, bool video = true) {
        const fs::path folder = lumo::test::TestRoot() / "lessons" / name;
        Write(folder / "info.json", info);
        Write(folder / "text.txt", "caption text of " + name);
        Write(folder / "ppt" / "1.png", std::string(3000, 'p'));
        Write(folder / "audio.mp3", std::string(4000, 'a'));
        if (video) {
            Record(folder / "video_.mp4", "1", false);
        }
        return folder;
    }

    // A job put into the store the way preparation leaves one.
    static void StoreJob(const fs::path& folder, const std::string& user, int state) {
        Write(folder / "info.json", InfoJson(user, "w-" + folder.filename().string(), "课"));
        UploadTaskInfo job;
        job.path = folder.string();
        job.course.userId = user;
        job.course.weikeId = "w-" + folder.filename().string();
        job.course.weikeName = "课";
        job.nTransState = state;
        job.IsDdxc = 1;
        job.VideoUploadPro = -1;
        job.chunksize = 10485760;
        ASSERT_TRUE(upload_sqlite::instance()->add_record(&job));
    }

    static std::vector<StoredJob> StoredJobs() {
        std::vector<StoredJob> jobs;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);  // the engine may be writing
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "select path, nTransState, userId from upload order by path", -1, &stmt,
                                   nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const auto* user = sqlite3_column_text(stmt, 2);
                    jobs.push_back(StoredJob{reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                             sqlite3_column_int(stmt, 1),
                                             user != nullptr ? reinterpret_cast<const char*>(user) : ""});
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return jobs;
    }
    static int StateOf(const fs::path& folder) {
        for (const StoredJob& job : StoredJobs()) {
            if (job.path == folder.string()) {
                return job.state;
            }
        }
        return -1;  // no row
    }

    // The next "updateprocess" notice of that transStatus; others are skipped.
    std::optional<NoticeReceiver::Notice> NextUpdate(int transStatus) {
        while (auto notice = receiver->NextOf("updateprocess", 15000)) {
            if (notice->data->getValue<int>("transStatus") == transStatus) {
                return notice;
            }
        }
        return std::nullopt;
    }

    static std::optional<std::string> HasRecord() {
        return platform::Registry().text("Software\\lumoCache", "hasrecord");
    }

    std::shared_ptr<NoticeReceiver> receiver = std::make_shared<NoticeReceiver>();
};

// The top-level atom types of an MP4 file, in order.
std::vector<std::string> TopLevel(const fs::path& file) {
    const std::string bytes = ReadAll(file);
    std::vector<std::string> types;
    for (std::size_t pos = 0; bytes.size() - pos >= 8;) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) {
            size = (size << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
        }
        types.push_back(bytes.substr(pos + 4, 4));
        if (size < 8) {
            break;
        }
        pos += size;
    }
    return types;
}

TEST_F(Engine, PreparesAPipedLessonFolder) {
    const fs::path lesson = lumo::test::TestRoot() / "lessons" / "第一课";
    Write(lesson / "info.json", InfoJson("u1", "w1", "光的折射"));
    Write(lesson / "text.txt", "这是字幕");
    std::string picture(20000, '\0');
    std::mt19937 noise(7);
    std::generate(picture.begin(), picture.end(), [&noise] { return static_cast<char>(noise()); });
    Write(lesson / "ppt" / "1.png", picture);  // does not compress: the packed text weighs ~20 KiB
    Record(lesson / "video_.mp4", "3", true);
    int code = -1;
    lumo::test::CommandOutput({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440", "-t",
                               "2", "-c:a", "libmp3lame", (lesson / "audio.mp3").string()},
                              &code);
    ASSERT_EQ(code, 0);
    const std::int64_t videoBytes = static_cast<std::int64_t>(fs::file_size(lesson / "video_.mp4"));
    const std::int64_t audioBytes = static_cast<std::int64_t>(fs::file_size(lesson / "audio.mp3"));
    ASSERT_GT(videoBytes, 2 * 10485760);
    ASSERT_FALSE(fs::exists(DataFolder()));

    auto engine = Started();
    EXPECT_TRUE(fs::is_directory(DataFolder()));
    engine->AddTask(lesson.string());
    const auto notice = receiver->NextOf("inituploadlist", 30000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, 1103);
    const Poco::JSON::Object& data = *notice->data;
    EXPECT_EQ(data.getValue<std::string>("userid"), "u1");
    const auto items = data.getArray("taskinfo");
    ASSERT_EQ(items->size(), 1u);
    const auto item = items->getObject(0);
    const std::int64_t textKB = item->getValue<std::int64_t>("textS");
    EXPECT_GT(textKB, 0);
    EXPECT_EQ(item->getValue<std::string>("weikePath"), lesson.string());
    EXPECT_EQ(item->getValue<std::string>("weikeid"), "w1");
    EXPECT_EQ(item->getValue<std::string>("weikeName"), "光的折射");
    EXPECT_EQ(item->getValue<int>("curvideo"), -1);
    EXPECT_EQ(item->getValue<int>("TaskState"), 1);
    EXPECT_EQ(item->getValue<int>("istextU"), 0);
    EXPECT_EQ(item->getValue<int>("isaudioU"), 0);
    EXPECT_EQ(item->getValue<int>("totalChunks"), static_cast<int>(std::ceil(videoBytes / 10485760.0)));
    EXPECT_EQ(item->getValue<std::int64_t>("videoS"), videoBytes / 1024);
    EXPECT_EQ(item->getValue<std::int64_t>("audioS"), audioBytes / 1024);
    EXPECT_EQ(item->getValue<std::int64_t>("uploadSize"), 0);
    EXPECT_EQ(item->getValue<std::int64_t>("totalSize"), (videoBytes + audioBytes) / 1024 + textKB);
    EXPECT_EQ(data.getValue<std::int64_t>("nTotalSize"), (videoBytes + audioBytes) / 1024 + textKB);
    EXPECT_EQ(data.getValue<std::int64_t>("nUploadSize"), 0);

    EXPECT_FALSE(fs::exists(lesson / "video_.mp4"));
    EXPECT_FALSE(fs::exists(lesson / "info.zip"));
    EXPECT_FALSE(fs::exists(lesson / "thirdinfo.json"));
    const std::vector<std::string> order = TopLevel(lesson / "video.mp4");
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "ftyp");
    EXPECT_EQ(order[1], "moov");
    ASSERT_EQ(StoredJobs().size(), 1u);
    EXPECT_EQ(StoredJobs()[0].state, 1);
    EXPECT_EQ(StoredJobs()[0].userId, "u1");

    // The same folder again in this run: nothing.
    engine->AddTask(lesson.string());
    EXPECT_FALSE(receiver->Next(2500));
    EXPECT_EQ(StoredJobs().size(), 1u);

    // And after a restart: known already, nothing sent.
    engine.reset();
    lumo::test::LogCapture log;
    engine = Started();
    engine->AddTask(lesson.string());
    EXPECT_TRUE(WaitFor([&] { return log.contains("upload path:" + lesson.string() + " already exsit!"); }, 5000))
        << log.text();
    EXPECT_FALSE(receiver->Next(1000));
    EXPECT_EQ(StoredJobs().size(), 1u);
}

// Passes 12, 12, 0: one start notice, throttled progress, and one final
// notice only when the lesson is done; its job then leaves the store.
TEST_F(Engine, PassesUntilTheLessonIsDone) {
    auto procedure = std::make_shared<ScriptedProcedure>(std::vector<int>{12, 12, 0}, true);
    auto engine = Started(procedure);
    const fs::path lesson = Lesson("a", InfoJson("u1", "w1", "甲"));
    engine->AddTask(lesson.string());
    ASSERT_TRUE(receiver->NextOf("inituploadlist", 10000));

    std::vector<NoticeReceiver::Notice> progress;
    std::vector<NoticeReceiver::Notice> starts;
    std::vector<NoticeReceiver::Notice> finals;
    while (finals.empty()) {
        auto notice = receiver->NextOf("updateprocess", 15000);
        ASSERT_TRUE(notice) << "after " << progress.size() << " progress notices";
        const int status = notice->data->getValue<int>("transStatus");
        (status == 0 ? starts : status == 2 ? progress : finals).push_back(*notice);
    }
    EXPECT_FALSE(receiver->Next(2500));  // nothing after the final notice
    EXPECT_EQ(procedure->Passes().size(), 3u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].id, 1103);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].data->getValue<int>("retcode"), 0);
    EXPECT_EQ(finals[0].data->getValue<int>("transStatus"), 1);
    ASSERT_GE(progress.size(), 3u);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].id, progress[i - 1].id);
        const std::uint64_t gap = procedure->TickOf(progress[i].data->getValue<int>("curchunk")) -
                                  procedure->TickOf(progress[i - 1].data->getValue<int>("curchunk"));
        EXPECT_GE(gap, 500u) << i;
    }
    EXPECT_GT(finals[0].id, progress.back().id);
    EXPECT_TRUE(WaitFor([] { return StoredJobs().empty(); }, 3000));
    EXPECT_TRUE(WaitFor([] { return HasRecord() == "0"; }, 3000));
}

TEST_F(Engine, FailedPassIsReportedAndTheJobStays) {
    auto procedure = std::make_shared<ScriptedProcedure>(std::vector<int>{9}, true);
    auto engine = Started(procedure);
    const fs::path lesson = Lesson("a", InfoJson("u1", "w1", "甲"));
    engine->AddTask(lesson.string());
    const auto final = NextUpdate(-1);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->data->getValue<int>("retcode"), 9);
    engine.reset();
    EXPECT_EQ(StateOf(lesson), 1);
}

// Jobs that cannot or need not go up again are given up (state 2), never by
// ending the program; the lessons after them still run.
TEST_F(Engine, UnusableJobsAreGivenUpAndTheNextOneRuns) {
    auto procedure = std::make_shared<ScriptedProcedure>(std::vector<int>{0});
    lumo::test::LogCapture log;
    auto engine = Started(procedure);
    const fs::path noUser = Lesson("1-no-user", InfoJson("", "w1", "甲"), false);
    const fs::path noLesson = Lesson("2-no-lesson-id", InfoJson("u1", "", "乙"), false);
    const fs::path broken = Lesson("3-broken-video", InfoJson("u1", "w3", "丙"), false);
    const std::string brokenBytes = "not an mp4 at all";
    Write(broken / "video_.mp4", brokenBytes);
    const fs::path second = Lesson("4-second-video", InfoJson("u1", "w4", "丁"));
    Record(second / "RBvideo.mp4", "1", false);
    const fs::path good = Lesson("5-good", InfoJson("u1", "w5", "戊"));
    for (const fs::path& lesson : {noUser, noLesson, broken, second, good}) {
        engine->AddTask(lesson.string());
    }

    ASSERT_TRUE(WaitFor([&] { return procedure->Passes().size() == 2 && StoredJobs().size() == 4; }, 20000))
        << log.text();
    EXPECT_EQ(procedure->Passes(), (std::vector<std::string>{second.string(), good.string()}));
    EXPECT_EQ(StateOf(noUser), 2);
    EXPECT_EQ(StateOf(noLesson), 2);
    EXPECT_EQ(StateOf(broken), 2);
    EXPECT_EQ(StateOf(second), 2);  // only its second video is left, which is not sent
    EXPECT_EQ(StateOf(good), -1);   // done and gone
    EXPECT_TRUE(log.contains("取记录异常")) << log.text();
    EXPECT_TRUE(log.contains("faststart op failed")) << log.text();
    EXPECT_EQ(ReadAll(broken / "video_.mp4"), brokenBytes);
    EXPECT_FALSE(fs::exists(broken / "video.mp4"));
    const std::string third = ReadAll(second / "thirdinfo.json");
    EXPECT_NE(third.find("RBvideo.mp4"), std::string::npos) << third;
    EXPECT_TRUE(WaitFor([] { return HasRecord() == "0"; }, 3000));
}

// A lesson continued by name is the next to go, but only as a job of the
// user whose jobs are taken; another user's is given up.
TEST_F(Engine, ContinueOfAnotherUsersLessonIsGivenUp) {
    fs::create_directories(DataFolder());
    ASSERT_TRUE(upload_sqlite::instance()->open(Db().string()));
    const fs::path mine = lumo::test::TestRoot() / "lessons" / "mine";
    const fs::path theirs = lumo::test::TestRoot() / "lessons" / "theirs";
    StoreJob(mine, "u1", 1);
    StoreJob(theirs, "u2", 1);
    auto procedure = std::make_shared<ScriptedProcedure>(std::vector<int>{0});
    lumo::test::LogCapture log;
    auto engine = Made(procedure);
    engine->SetLoginUser("u1");
    engine->SetNextPath(theirs.string());
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(WaitFor([&] { return procedure->Passes().size() == 1; }, 10000));
    EXPECT_EQ(procedure->Passes()[0], mine.string());
    EXPECT_EQ(StateOf(theirs), 2);
    EXPECT_TRUE(log.contains("continued lesson belongs to user u2")) << log.text();
}

TEST_F(Engine, ReportsTheUserList) {
    fs::create_directories(DataFolder());
    ASSERT_TRUE(upload_sqlite::instance()->open(Db().string()));
    UploadTaskInfo job = sendrel::test::HalfSentJob("/lessons/a", "u1", 1);
    ASSERT_TRUE(upload_sqlite::instance()->add_record(&job));
    job.path = "/lessons/paused";
    job.nTransState = 0;
    job.VideoUploadPro = -1;
    job.isTextUploaded = 0;
    ASSERT_TRUE(upload_sqlite::instance()->add_record(&job));
    job.path = "/lessons/done";
    job.nTransState = 2;
    ASSERT_TRUE(upload_sqlite::instance()->add_record(&job));

    // Two logins before the list thread runs: two notices that a list comes,
    // and only the second user's list.
    auto engine = Made();
    engine->LoadUserTasks("u2");
    engine->LoadUserTasks("u1");
    engine->LoadUserTasks("");
    for (int i = 0; i < 2; ++i) {
        const auto preparing = receiver->Next(2000);
        ASSERT_TRUE(preparing);
        EXPECT_EQ(preparing->text, "{\"data\":{\"nListStage\":-1},\"id\":1102,\"req\":\"preparelist\"}");
    }
    ASSERT_TRUE(engine->Start());
    const auto list = receiver->Next(3000);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->req, "inituploadlist");
    EXPECT_EQ(list->id, 1102);
    EXPECT_EQ(list->data->getValue<std::string>("userid"), "u1");
    EXPECT_EQ(list->data->getValue<std::int64_t>("nUploadSize"), 30750);
    EXPECT_EQ(list->data->getValue<std::int64_t>("nTotalSize"), 2 * 40530);
    const auto items = list->data->getArray("taskinfo");
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->getObject(0)->getValue<std::int64_t>("uploadSize"), 30750);
    EXPECT_EQ(items->getObject(0)->getValue<std::int64_t>("totalSize"), 40530);
    EXPECT_EQ(items->getObject(1)->getValue<int>("TaskState"), 0);
    EXPECT_TRUE(engine->ListReloading());
    EXPECT_FALSE(receiver->Next(500));

    engine->LoadUserTasks("nobody");
    const auto preparing = receiver->Next(2000);
    const auto none = receiver->Next(2000);
    ASSERT_TRUE(preparing && none);
    EXPECT_EQ(none->text, "{\"data\":{\"nListStage\":0},\"id\":1102,\"req\":\"preparelist\"}");
}

// "hasrecord" says whether unfinished jobs remain, and is written only when
// that changes.
TEST_F(Engine, HasRecordFollowsTheStore) {
    fs::create_directories(DataFolder());
    ASSERT_TRUE(upload_sqlite::instance()->open(Db().string()));
    const fs::path lesson = lumo::test::TestRoot() / "lessons" / "a";
    StoreJob(lesson, "u1", 1);
    auto engine = Started();
    ASSERT_TRUE(WaitFor([] { return HasRecord() == "1"; }, 3000));
    struct stat before {};
    ASSERT_EQ(::stat(platform::Registry().storeFile().c_str(), &before), 0);
    ASSERT_EQ(upload_sqlite::instance()->update_record(0, lesson.string()), 1);  // paused: still unfinished
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    struct stat after {};
    ASSERT_EQ(::stat(platform::Registry().storeFile().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the registry was written again";
    EXPECT_EQ(HasRecord(), "1");

    UploadTaskInfo job;
    job.path = lesson.string();
    ASSERT_TRUE(upload_sqlite::instance()->del_record(&job));
    ASSERT_TRUE(WaitFor([] { return HasRecord() == "0"; }, 30000));
}

// A store SQLite cannot read is kept aside, beside an earlier one, and a
// new store takes the next lesson, which then uploads.
TEST_F(Engine, UnreadableStoreIsSetAside) {
    fs::create_directories(DataFolder());
    Write(Db(), std::string(4096, '\x17') + "not a database");
    Write(DataFolder() / "upload.db.unreadable", "kept from before");
    auto procedure = std::make_shared<ScriptedProcedure>(std::vector<int>{0}, true);
    lumo::test::LogCapture log;
    auto engine = Started(procedure);
    EXPECT_TRUE(log.contains("upload.db cannot be read: kept as " + Db().string() + ".unreadable.2")) << log.text();
    EXPECT_EQ(ReadAll(DataFolder() / "upload.db.unreadable"), "kept from before");
    EXPECT_EQ(ReadAll(DataFolder() / "upload.db.unreadable.2"), std::string(4096, '\x17') + "not a database");

    const fs::path lesson = Lesson("a", InfoJson("u1", "w1", "甲"));
    engine->AddTask(lesson.string());
    ASSERT_TRUE(NextUpdate(1));
    EXPECT_EQ(procedure->Passes(), std::vector<std::string>{lesson.string()});
}

}  // namespace
