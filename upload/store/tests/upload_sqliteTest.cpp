#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/FileContents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileMode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "upload/store/upload_sqlite.h"

namespace {

// Whether the store wrote a line at that level holding the text.
bool Logged(const lumo::test::LogCapture& log, int level, const std::string& text) {
    for (const auto& entry : log.entries()) {
        if (entry.level == level && entry.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

const char* const kSchema =
    "CREATE TABLE upload (_ID INTEGER PRIMARY KEY, path TEXT NOT NULL, className TEXT, weikeName TEXT, "
    "createTime TEXT, endTime TEXT, subject TEXT, userId TEXT, weikeId TEXT, weikeVideoId TEXT, phase TEXT, "
    "zmxs TEXT, teachId TEXT, videoLength TEXT, isPptUpload INTEGER, isTextUpload INTEGER, isAudioUpload INTEGER, "
    "isVideoUpload INTEGER, audioContextId TEXT, videoContextId TEXT, chunksize TEXT, failchunks TEXT, "
    "totalchunk INTEGER, failreason TEXT, status TEXT, videoTatalsize TEXT, isTextUploaded INTEGER, "
    "isAudioUploaded INTEGER, VideoUploadPro INTEGER, IsDdxc INTEGER, textlength INTEGER, audiolength INTEGER, "
    "nTransState INTEGER, IsCancel INTEGER, uploadvad INTEGER, isContatinOfflineAudio INTEGER, "
    "translateType INTEGER, isOfflineAudioUpload INTEGER, isOnlineAudioUpload INTEGER, hardWareOption INTEGER, "
    "courseId TEXT, timeuse INTEGER, totalLength INTEGER)";

UploadTaskInfo Job(const std::string& path, const std::string& user, int state, int textDone = 1, int audioDone = 1) {
    UploadTaskInfo job;
    job.path = path;
    job.course.userId = user;
    job.course.weikeName = "课程";
    job.nTransState = state;
    job.isTextUploaded = textDone;
    job.isAudioUploaded = audioDone;
    return job;
}

// One answer of a query outside the store ("<null>", "<none>").
std::string Scalar(const std::string& file, const std::string& query) {
    sqlite3* db = nullptr;
    std::string text = "<error>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(stmt);
            const auto* t = rc == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
            text = rc == SQLITE_ROW ? (t ? reinterpret_cast<const char*>(t) : "<null>") : "<none>";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return text;
}

class JobStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        file = (lumo::test::TestRoot() / "upload.db").string();
        store = upload_sqlite::instance();
        ASSERT_TRUE(store->open(file));
    }

    void Add(const UploadTaskInfo& job) { ASSERT_TRUE(store->add_record(&job)); }

    std::string file;
    std::shared_ptr<upload_sqlite> store;
    lumo::test::LogCapture log;
};

TEST_F(JobStoreTest, SchemaAsTheSqliteShellShowsIt) {
    const std::string out = (lumo::test::TestRoot() / "schema.txt").string();
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = out;
    lumo::test::ChildProcess shell({"/usr/bin/sqlite3", file, ".schema upload"}, options);
    ASSERT_EQ(shell.wait(10000), 0);
    EXPECT_EQ(platform::ReadFileContents(out).value_or(""), std::string(kSchema) + ";\n");

    // Opening again sends no CREATE and keeps the rows.
    Add(Job("/lessons/a", "u1", 1));
    ASSERT_TRUE(store->open(file));
    EXPECT_TRUE(store->has_path("/lessons/a"));
    EXPECT_FALSE(Logged(log, 2, "upload"));
}

// The rules of fetching, counting and writing back jobs, each on a fresh table.
TEST_F(JobStoreTest, StoreCases) {
    struct Case {
        const char* name;
        std::function<void(JobStoreTest&)> run;
    };
    const Case cases[] = {
        {"text first, then audio, then any",
         [](JobStoreTest& t) {
             t.Add(Job("/l/any", "u1", 1));
             t.Add(Job("/l/audio", "u1", 1, 1, 0));
             t.Add(Job("/l/text", "u1", 1, 0, 1));
             UploadTaskInfo out;
             ASSERT_EQ(t.store->get_record(&out, "u1", ""), 1);
             EXPECT_EQ(out.path, "/l/text");
             ASSERT_TRUE(t.store->update_record(0, "/l/text") == 1);
             ASSERT_EQ(t.store->get_record(&out, "u1", ""), 1);
             EXPECT_EQ(out.path, "/l/audio");
             ASSERT_TRUE(t.store->update_record(2, "/l/audio") == 1);
             ASSERT_EQ(t.store->get_record(&out, "", ""), 1);
             EXPECT_EQ(out.path, "/l/any");
             ASSERT_EQ(t.store->get_record(&out, "", "/l/audio"), 0);
             EXPECT_EQ(out.path, "/l/any");  // unchanged
             ASSERT_EQ(t.store->get_record(&out, "u2", ""), 0);
         }},
        {"paused is listed, not counted, not fetched",
         [](JobStoreTest& t) {
             t.Add(Job("/l/paused", "u1", 0, 0, 0));
             t.Add(Job("/l/waiting", "u2", 1));
             t.Add(Job("/l/done", "u1", 2));
             EXPECT_EQ(t.store->get_counts(""), 1);
             EXPECT_EQ(t.store->get_counts("u1"), 0);
             EXPECT_EQ(t.store->get_counts("u2"), 1);
             std::vector<UploadTaskInfo> list;
             EXPECT_EQ(t.store->get_records(list, "u1"), 1);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0].path, "/l/paused");
             EXPECT_EQ(t.store->get_records(list, ""), 3);  // appended
             UploadTaskInfo out;
             EXPECT_EQ(t.store->get_record(&out, "u1", ""), 0);
             EXPECT_TRUE(t.store->isExistRecord());
         }},
        {"finished jobs alone are no waiting work",
         [](JobStoreTest& t) {
             EXPECT_FALSE(t.store->isExistRecord());
             t.Add(Job("/l/done", "u1", 2));
             EXPECT_FALSE(t.store->isExistRecord());
         }},
        {"a quote in a path",
         [](JobStoreTest& t) {
             const std::string path = "/l/it's o'clock'; drop table upload; --";
             t.Add(Job(path, "u'1", 1));
             EXPECT_TRUE(t.store->has_path(path));
             EXPECT_FALSE(t.store->has_path("/l/it"));
             EXPECT_EQ(t.store->get_counts("u'1"), 1);
             UploadTaskInfo out;
             ASSERT_EQ(t.store->get_record(&out, "u'1", path), 1);
             out.failreason = "net";
             EXPECT_TRUE(t.store->update_record(&out));
             EXPECT_EQ(t.store->update_record(0, path), 1);
             EXPECT_EQ(Scalar(t.file, "select failreason || nTransState from upload"), "net0");
             EXPECT_TRUE(t.store->del_record(&out));
             EXPECT_FALSE(t.store->has_path(path));
         }},
        {"a duplicate folder",
         [](JobStoreTest& t) {
             t.Add(Job("/l/twice", "u1", 1));
             t.Add(Job("/l/twice", "u1", 1));
             EXPECT_EQ(t.store->update_record(0, "/l/twice"), 1);
             EXPECT_EQ(
                 Scalar(t.file,
                        "select group_concat(nTransState, ',') from (select nTransState from upload order by _ID)"),
                 "0,1");
             UploadTaskInfo job = Job("/l/twice", "u1", 2);
             job.failreason = "x";
             EXPECT_TRUE(t.store->update_record(&job));
             EXPECT_EQ(
                 Scalar(t.file,
                        "select group_concat(nTransState, ',') from (select nTransState from upload order by _ID)"),
                 "2,1");
             EXPECT_TRUE(t.store->del_record(&job));
             EXPECT_EQ(Scalar(t.file, "select count(*) from upload"), "0");
         }},
        {"no revival of paused or finished jobs",
         [](JobStoreTest& t) {
             t.Add(Job("/l/paused", "u1", 0));
             t.Add(Job("/l/finished", "u1", 2));
             t.Add(Job("/l/running", "u1", 1));
             for (const char* path : {"/l/paused", "/l/finished", "/l/running"}) {
                 UploadTaskInfo job = Job(path, "u1", 1);
                 job.failreason = "rewritten";
                 EXPECT_TRUE(t.store->update_record(&job)) << path;
             }
             EXPECT_EQ(Scalar(t.file,
                              "select group_concat(ifnull(failreason, '-') || nTransState, ',') from "
                              "(select * from upload order by _ID)"),
                       "-0,-2,rewritten1");
         }},
        {"missing folders",
         [](JobStoreTest& t) {
             EXPECT_EQ(t.store->update_record(0, "/l/none"), -2);
             EXPECT_TRUE(Logged(t.log, 2, "upload_sqlite::update_record no record exist"));
             EXPECT_EQ(t.store->update_record(0, ""), 0);
             EXPECT_TRUE(Logged(t.log, 2, "upload_sqlite::update_record invalid params"));
             UploadTaskInfo job = Job("/l/none", "u1", 1);
             EXPECT_FALSE(t.store->update_record(&job));
             EXPECT_FALSE(t.store->is_status_ok("/l/none"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        ASSERT_TRUE(store->open(file));
        c.run(*this);
    }
}

TEST_F(JobStoreTest, RecordMapping) {
    UploadTaskInfo job = Job("/课程/第一课", "u1", 1);
    job.course.className = "";
    job.course.courseId = "";
    job.course.weikeName = "光的折射";
    job.failchunks = 3;
    job.chunksize = 10485760;
    job.status = 1;
    job.videoTatalsize = 123456;
    job.IsCancel = true;
    job.IsDdxc = 7;
    job.VideoUploadPro = -1;
    job.isOfflineAudioUpload = true;
    job.course.hardWareOption = -1;
    job.course.uploadvad = 1;
    Add(job);

    EXPECT_EQ(Scalar(file, "select typeof(className) || typeof(courseId) || '[' || courseId || ']' from upload"),
              "nulltext[]");
    EXPECT_EQ(Scalar(file, "select path || '|' || weikeName from upload"), "/课程/第一课|光的折射");
    EXPECT_EQ(Scalar(file, "select typeof(failchunks) || failchunks || typeof(IsDdxc) || IsDdxc from upload"),
              "text3integer1");

    UploadTaskInfo out;
    ASSERT_EQ(store->get_record(&out, "u1", "/课程/第一课"), 1);
    EXPECT_EQ(out.path, job.path);
    EXPECT_EQ(out.course.weikeName, "光的折射");
    EXPECT_EQ(out.failchunks, 0);
    EXPECT_EQ(out.chunksize, 10485760);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.videoTatalsize, 123456);
    EXPECT_TRUE(out.IsCancel);
    EXPECT_EQ(out.IsDdxc, 1);
    EXPECT_EQ(out.VideoUploadPro, -1);
    EXPECT_TRUE(out.isOfflineAudioUpload);
    EXPECT_TRUE(out.course.offlineAudioFlag);
    EXPECT_EQ(out.course.hardWareOption, -1);
    EXPECT_TRUE(store->is_status_ok(job.path));

    // Values another writer left: a null status, IsCancel 5, status "7".
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "update upload set status = null, IsCancel = 5", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(store->get_record(&out, "", ""), 1);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.IsCancel);
    ASSERT_EQ(sqlite3_exec(db, "update upload set status = '7'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(store->is_status_ok(job.path));
}

// Another program reading the store (the service's upload list, a
// backup) holds it for a moment: a job added meanwhile waits and is kept.
TEST_F(JobStoreTest, AJobAddedWhileAnotherProgramReadsIsKept) {
    Add(Job("/lessons/a", "u1", 1));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from upload", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
    });
    const UploadTaskInfo job = Job("/lessons/b", "u1", 1);
    EXPECT_TRUE(store->add_record(&job));
    release.join();
    sqlite3_close(reader);
    EXPECT_EQ(Scalar(file, "select count(*) from upload"), "2");
}

TEST_F(JobStoreTest, OldTableIsRebuiltNotWrittenByPosition) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // An older layout: fewer columns, another order.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE upload (_ID INTEGER PRIMARY KEY, nTransState INTEGER, userId TEXT, "
                           "path TEXT NOT NULL, weikeName TEXT);"
                           "insert into upload (nTransState, userId, path, weikeName) values (1, 'u9', '/old/a', 'A')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ASSERT_TRUE(store->open(file));
    EXPECT_TRUE(Logged(log, 2, "table \"upload\" had other columns"));
    EXPECT_EQ(Scalar(file, "select sql from sqlite_master where name = 'upload'"), kSchema);
    UploadTaskInfo out;
    ASSERT_EQ(store->get_record(&out, "u9", ""), 1);
    EXPECT_EQ(out.path, "/old/a");
    EXPECT_EQ(out.course.weikeName, "A");
    Add(Job("/new/b", "u9", 1));
    EXPECT_EQ(store->get_counts("u9"), 2);
}

// The jobs name the user's lessons: a new store is the user's alone.
TEST_F(JobStoreTest, ANewStoreIsTheUsersAlone) {
    Add(Job("/lessons/a", "u1", 1));
    EXPECT_EQ(lumo::test::FileMode(file), 0600);
}

TEST_F(JobStoreTest, UnopenedStoreRefusesWork) {
    // A folder that does not exist cannot hold the database.
    EXPECT_FALSE(store->open((lumo::test::TestRoot() / "missing" / "upload.db").string()));
    EXPECT_TRUE(Logged(log, 2, "fail to open database:"));
    UploadTaskInfo job = Job("/l/a", "u1", 1);
    EXPECT_FALSE(store->add_record(&job));
    EXPECT_TRUE(Logged(log, 2, "upload_sqlite::add_record invalid params"));
    EXPECT_FALSE(store->isExistRecord());
    EXPECT_TRUE(Logged(log, 2, "upload_sqlite::isExistRecord table uninitialize!"));
    EXPECT_EQ(store->get_counts(""), 0);
    std::vector<UploadTaskInfo> list;
    EXPECT_EQ(store->get_records(list, ""), 0);
    EXPECT_TRUE(Logged(log, 2, "upload_sqlite::get_recordstable uninitialize!"));
    EXPECT_FALSE(store->has_path("/l/a"));
}

}  // namespace
