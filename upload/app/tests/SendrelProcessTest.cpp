// Sendrel as a program: its single instance, its pipe and its guard link,
// against a guard peer on loopback. Sendrel's ports start at 56500 and it
// runs under its design name, so these tests take the process-names lock.
#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/runtime/UdpJsonMessage.h"
#include "platform/FileContents.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "platform/Registry.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/UdpPorts.h"
#include "tests/support/WaitUntil.h"
#include "upload/app/tests/SendrelProgram.h"
#include "upload/engine/tests/HalfSentJob.h"
#include "upload/store/upload_sqlite.h"

namespace {

namespace fs = std::filesystem;
using namespace sendrel::test;
using lumo::test::ChildProcess;
using lumo::test::TestRoot;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class SendrelProcess : public SendrelProgram {};

TEST_F(SendrelProcess, SecondInstanceLeavesAtOnce) {
    auto first = Start();
    ASSERT_TRUE(WaitForLog("upload::Run!", 10000));
    auto second = Start();
    EXPECT_EQ(second->wait(30000), 0);
    EXPECT_FALSE(first->wait(0).has_value());
    EXPECT_EQ(Count(Log(), "upload::Run!"), 1u);
}

// Another program serving the pipe ends the upload tool, in order.
TEST_F(SendrelProcess, EndsWhenThePipeIsTaken) {
    platform::PipeServer taken("Sendrel.pipe");
    auto sendrel = Start();
    EXPECT_EQ(sendrel->wait(15000), 0);
    EXPECT_NE(Log().find("超时返回"), std::string::npos);
}

// The job store lies in the registry's cache folder, else in "lumo" of the
// local application data; the folder is made when missing, a store SQLite
// cannot read is kept aside for a new one, and a store that cannot be had
// at all ends the program with a failure.
TEST_F(SendrelProcess, JobStoreFolder) {
    const fs::path local = TestRoot() / "data" / "lumo";
    const fs::path notAFolder = TestRoot() / "plain-file";
    std::ofstream(notAFolder) << "x";
    struct Case {
        const char* name;
        std::string cache;    // the registry's "Cache", when given
        std::string garbage;  // written as upload.db first, when given
        fs::path db;
        bool runs;
    };
    const Case cases[] = {
        {"local data folder made", "", "", local / "upload.db", true},
        {"unreadable store set aside", "", "SQLite format 2\nno", local / "upload.db", true},
        {"cache folder", (TestRoot() / "缓存").string(), "", TestRoot() / "缓存" / "upload.db", true},
        {"no folder can be made", (notAFolder / "lumo").string(), "", notAFolder / "lumo" / "upload.db", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(local);
        fs::remove_all(bin / "log");
        if (!c.garbage.empty()) {
            fs::create_directories(c.db.parent_path());
            std::ofstream(c.db) << c.garbage;
        }
        if (!c.cache.empty()) {
            platform::Registry().setText("Software\\lumoCache", "Cache", c.cache);
        }
        auto sendrel = Start();
        EXPECT_TRUE(WaitForLog("database:" + c.db.string(), 10000)) << Log();
        if (c.runs) {
            EXPECT_TRUE(WaitForLog("end init database!", 10000)) << Log();
            EXPECT_FALSE(sendrel->wait(0).has_value());
            EXPECT_TRUE(fs::exists(c.db));
        } else {
            EXPECT_EQ(sendrel->wait(10000), 1);
            EXPECT_NE(Log().find("fail to init upload.db"), std::string::npos) << Log();
        }
        if (!c.garbage.empty()) {
            EXPECT_NE(Log().find("upload.db cannot be read: kept as " + c.db.string() + ".unreadable"),
                      std::string::npos)
                << Log();
            EXPECT_EQ(ReadAll(c.db.string() + ".unreadable"), c.garbage);
        }
    }
}

// Every folder written into the pipe becomes one waiting job, however long
// its path and however many writers come at once.
TEST_F(SendrelProcess, PipeTakesEveryLesson) {
    const fs::path lesson = TestRoot() / "lessons" / "第一课";
    fs::create_directories(lesson);
    std::ofstream(lesson / "info.json") << R"({"weikeName":"光的折射","userId":"u1","weikeId":"w1"})";
    std::string longPath = (TestRoot() / "lessons").string();
    while (longPath.size() < 3000) {
        longPath += "/" + std::string(200, 'd');
    }
    std::vector<std::string> messages = {lesson.string(), longPath,
                                         (TestRoot() / "lessons" / "b").string() + '\0' + "junk"};
    for (int i = 0; i < 8; ++i) {
        messages.push_back((TestRoot() / "lessons" / ("many" + std::to_string(i))).string());
    }
    messages.push_back(lesson.string());  // again: one job per folder

    auto sendrel = Start();
    PipeLesson(messages[0]);
    std::vector<std::thread> writers;
    for (std::size_t i = 1; i < messages.size(); ++i) {
        writers.emplace_back([&messages, i] { EXPECT_TRUE(platform::PipeClient::send("Sendrel.pipe", messages[i])); });
    }
    for (auto& w : writers) {
        w.join();
    }

    const std::string db = (TestRoot() / "data" / "lumo" / "upload.db").string();
    std::vector<std::pair<std::string, std::string>> rows;
    // Lessons enter preparation one a second.
    for (auto until = Clock::now() + std::chrono::seconds(40); Clock::now() < until && rows.size() < 11;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rows.clear();
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(handle, "select path, weikeName || '/' || nTransState from upload order by path", -1,
                                   &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(handle);
    }
    ASSERT_EQ(rows.size(), 11u);
    std::map<std::string, std::string> byPath(rows.begin(), rows.end());
    EXPECT_EQ(byPath[lesson.string()], "光的折射/1");
    EXPECT_EQ(byPath[longPath], "Lumora/1");
    EXPECT_EQ(byPath[(TestRoot() / "lessons" / "b").string()], "Lumora/1");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(byPath.count((TestRoot() / "lessons" / ("many" + std::to_string(i))).string()), 1u) << i;
    }
}

// With the guard process running, one "joinguard" right away; after the
// guard's answer the port query and one stream of beats, and no more joins.
TEST_F(SendrelProcess, JoinsTheGuardAndBeats) {
    Poco::Net::DatagramSocket held(Poco::Net::SocketAddress::IPv4);
    try {
        held.bind(Poco::Net::SocketAddress("127.0.0.1", 56500), false);
    } catch (const Poco::Exception&) {
        // Another program holds it already, which is what the test needs.
    }
    if (const std::string taken = lumo::test::WaitForFreeUdpPorts({56502}, 10000); !taken.empty()) {
        GTEST_SKIP() << taken;
    }
    Config(R"({"VELMARO_CONFIG":{"Export":"56501"}})");
    Guard guard;
    auto guardProcess = StartFakeGuardProcess();

    auto sendrel = Start();
    auto join = guard.NextOf("joinguard", 30000);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->id, 1800);
    EXPECT_EQ(join->data->getValue<int>("processport"), 56502);
    EXPECT_EQ(join->data->getValue<std::string>("processname"), "Sendrel.exe");
    EXPECT_EQ(join->data->getValue<int>("processpid"), sendrel->pid());
    EXPECT_EQ(join->data->getValue<int>("isjoinguard"), 1);
    EXPECT_EQ(join->data->getValue<std::string>("processpath"), bin.string() + "/");

    Poco::JSON::Object answer;
    answer.set("processname", "Wardel.exe");
    answer.set("processpid", 4242);
    answer.set("processport", guard.port());
    // An answer from a port other than the guard's is not the guard's.
    Poco::Net::DatagramSocket impostor(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const std::string impostorText = UdpJsonMessage("joinresponse", 1301, answer).ToString();
    impostor.sendTo(impostorText.data(), static_cast<int>(impostorText.size()),
                    Poco::Net::SocketAddress("127.0.0.1", 56502));
    EXPECT_FALSE(guard.NextOf("queryport", 1000));

    guard.Send(56502, "joinresponse", 1301, answer);
    auto query = guard.NextOf("queryport", 30000);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->id, 1600);
    EXPECT_EQ(query->data->getValue<int>("myport"), 56502);
    EXPECT_EQ(query->data->getValue<std::string>("processname"), "Sendrel.exe");
    EXPECT_EQ(query->data->getValue<std::string>("queryprocessname"), "Velmaro.exe");
    EXPECT_EQ(query->data->getValue<std::string>("processpath"), "");

    std::vector<Datagram> beats;
    int joins = 0;
    bool answeredAgain = false;
    while (beats.size() < 6) {
        auto d = guard.Next(5000);
        ASSERT_TRUE(d) << "beats stopped after " << beats.size();
        if (d->req == "joinguard") {
            ++joins;
        } else if (d->req == "aliveresponse") {
            EXPECT_EQ(d->data->getValue<std::string>("processname"), "Sendrel.exe");
            EXPECT_EQ(d->data->getValue<int>("processport"), 56502);
            beats.push_back(*d);
        }
        if (beats.size() == 3 && !answeredAgain) {
            guard.Send(56502, "joinresponse", 1301, answer);  // a second answer starts no second stream
            answeredAgain = true;
        }
    }
    EXPECT_EQ(joins, 0);
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(beats[i].id, 1400 + static_cast<int>(i));
        if (i > 0) {
            const double gap = Seconds(beats[i].arrived - beats[i - 1].arrived);
            EXPECT_GE(gap, 0.9) << i;
        }
    }
}

// The upload tool's channel keeps the service's rules: a datagram longer
// than 51199 bytes is logged and dropped, and the next one is served.
TEST_F(SendrelProcess, ADatagramLongerThanTheLimitIsLoggedAndDropped) {
    Guard guard;
    auto guardProcess = StartFakeGuardProcess();
    auto sendrel = Start();
    auto join = guard.NextOf("joinguard", 5000);
    ASSERT_TRUE(join);
    const int port = join->data->getValue<int>("processport");

    Poco::JSON::Object answer;
    answer.set("processname", "Wardel.exe");
    answer.set("processport", guard.port());
    const std::string head = UdpJsonMessage("joinresponse", 1301, answer).ToString();
    const std::string longer = head.substr(0, head.size() - 1) + R"(,"pad":")" + std::string(51200, 'x') + R"("})";
    Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    sender.sendTo(longer.data(), 51200, Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
    EXPECT_TRUE(WaitForLog("Dropped a datagram of 51200 bytes", 5000)) << Log();
    EXPECT_FALSE(guard.NextOf("queryport", 500));

    guard.Send(port, "joinresponse", 1301, answer);
    EXPECT_TRUE(guard.NextOf("queryport", 30000));
}

TEST_F(SendrelProcess, WithoutGuardProcessJoinIsRepeated) {
    Guard guard;
    auto sendrel = Start();
    std::vector<Clock::time_point> joins;
    while (joins.size() < 3) {
        auto join = guard.NextOf("joinguard", 6000);
        ASSERT_TRUE(join) << "after " << joins.size() << " joins";
        EXPECT_EQ(join->id, 1800);
        joins.push_back(join->arrived);
    }
    for (std::size_t i = 1; i < joins.size(); ++i) {
        const double gap = Seconds(joins[i] - joins[i - 1]);
        EXPECT_GE(gap, 1.9) << i;
    }
    EXPECT_TRUE(WaitForLog("超时返回", 1000));
}

// At start the upload tool asks the service for the logged-in user; the
// service's answer, and every login, bring that user's upload list.
TEST_F(SendrelProcess, AsksTheServiceForTheUserAndListsTheirJobs) {
    if (const std::string held = lumo::test::WaitForFreeUdpPorts({56500, 56789}, 10000); !held.empty()) {
        GTEST_SKIP() << held;
    }
    const fs::path db = TestRoot() / "data" / "lumo" / "upload.db";
    {
        const auto store = upload_sqlite::instance();
        ASSERT_TRUE(store->open(db.string()));
        // Paused: listed, not uploaded.
        const UploadTaskInfo job = sendrel::test::HalfSentJob((TestRoot() / "lessons" / "a").string(), "u1", 0);
        ASSERT_TRUE(store->add_record(&job));
    }
    Service service;
    auto sendrel = Start();
    const auto ask = service.Next(10000);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text, R"({"data":{},"id":1102,"req":"getuserid"})");

    service.Send(56500, "userid", 1102, UserId("u1"));
    const auto preparing = service.Next(3000);
    ASSERT_TRUE(preparing);
    EXPECT_EQ(preparing->text, R"({"data":{"nListStage":-1},"id":1102,"req":"preparelist"})");
    const auto list = service.Next(3000);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->req, "inituploadlist");
    EXPECT_EQ(list->id, 1102);
    EXPECT_EQ(list->data->getValue<std::string>("userid"), "u1");
    EXPECT_EQ(list->data->getValue<std::int64_t>("nUploadSize"), 30750);
    EXPECT_EQ(list->data->getValue<std::int64_t>("nTotalSize"), 40530);
    const auto item = list->data->getArray("taskinfo")->getObject(0);
    EXPECT_EQ(item->getValue<std::int64_t>("uploadSize"), 30750);
    EXPECT_EQ(item->getValue<std::int64_t>("totalSize"), 40530);
    EXPECT_EQ(item->getValue<int>("TaskState"), 0);

    service.Send(56500, "userlogin", 1102, UserId("nobody"));
    const auto again = service.Next(3000);
    const auto none = service.Next(3000);
    ASSERT_TRUE(again && none);
    EXPECT_EQ(again->text, preparing->text);
    EXPECT_EQ(none->text, R"({"data":{"nListStage":0},"id":1102,"req":"preparelist"})");
    EXPECT_TRUE(WaitForLog("收到用户登陆nobody", 2000)) << Log();
}

// A lesson folder written into the pipe becomes one waiting job that the
// service is told of; "hasrecord" says so until the store is empty again.
// No upload server is configured, so the job's passes fail and it waits
// (what preparation leaves in the folder is the engine tests' matter: a
// pass may begin packing at once).
TEST_F(SendrelProcess, APipedLessonIsPreparedAndListed) {
    if (const std::string held = lumo::test::WaitForFreeUdpPorts({56500, 56789}, 10000); !held.empty()) {
        GTEST_SKIP() << held;
    }
    const fs::path lesson = TestRoot() / "lessons" / "第二课";
    fs::create_directories(lesson / "ppt");
    std::ofstream(lesson / "info.json") << R"({"weikeName":"光的反射","userId":"u1","weikeId":"w2","isUploadVad":0})";
    std::ofstream(lesson / "text.txt") << "字幕";
    std::ofstream(lesson / "ppt" / "1.png") << std::string(5000, 'p');
    std::ofstream(lesson / "audio.mp3") << std::string(3000, 'a');
    int code = -1;
    lumo::test::CommandOutput(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-t", "1",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", (lesson / "video_.mp4").string()},
        &code);
    ASSERT_EQ(code, 0);
    const fs::path db = TestRoot() / "data" / "lumo" / "upload.db";

    Service service;
    auto sendrel = Start();
    ASSERT_TRUE(service.NextOf("getuserid", 10000));
    PipeLesson(lesson.string());
    const auto notice = service.NextOf("inituploadlist", 30000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, 1103);
    const auto item = notice->data->getArray("taskinfo")->getObject(0);
    EXPECT_EQ(item->getValue<std::string>("weikePath"), lesson.string());
    EXPECT_EQ(item->getValue<int>("curvideo"), -1);
    EXPECT_EQ(item->getValue<int>("TaskState"), 1);
    EXPECT_EQ(item->getValue<int>("totalChunks"), 1);
    EXPECT_TRUE(fs::exists(lesson / "video.mp4"));
    EXPECT_FALSE(fs::exists(lesson / "video_.mp4"));
    EXPECT_EQ(StoredJobs(db), (std::vector<std::pair<std::string, int>>{{lesson.string(), 1}}));
    EXPECT_TRUE(lumo::test::WaitUntil([] { return HasRecord() == "1"; }, std::chrono::seconds(3))) << HasRecord();

    PipeLesson(lesson.string());  // again in this run: nothing
    EXPECT_FALSE(service.NextOf("inituploadlist", 2500));

    sendrel.reset();
    sendrel = Start();
    ASSERT_TRUE(service.NextOf("getuserid", 10000));
    PipeLesson(lesson.string());  // after a restart: known already
    EXPECT_TRUE(WaitForLog("upload path:" + lesson.string() + " already exsit!", 5000)) << Log();
    EXPECT_FALSE(service.NextOf("inituploadlist", 1000));
    EXPECT_EQ(StoredJobs(db).size(), 1u);

    {
        const auto store = upload_sqlite::instance();
        ASSERT_TRUE(store->open(db.string()));
        UploadTaskInfo job;
        job.path = lesson.string();
        ASSERT_TRUE(store->del_record(&job));
    }
    EXPECT_TRUE(lumo::test::WaitUntil([] { return HasRecord() == "0"; }, std::chrono::seconds(30))) << HasRecord();
}

}  // namespace
