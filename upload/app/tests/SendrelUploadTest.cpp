// Sendrel uploading lessons as a program: the servers' peer on loopback, the
// service's stand-in on its first port, and the teacher's controls sent
// over the local UDP channel while a chunk is on its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "tests/peers/UploadServerPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/UdpPorts.h"
#include "tests/support/WaitUntil.h"
#include "upload/app/tests/SendrelProgram.h"
#include "upload/store/tests/StoredJobRow.h"

namespace {

namespace fs = std::filesystem;
using namespace sendrel::test;
using lumo::test::TestRoot;
using lumo::test::UploadServerPeer;
using lumo::test::WaitUntil;

constexpr const char* kSignKey = "00112233445566778899aabbccddeeff";
constexpr const char* kAppKey = "lumoTest";
constexpr int kSendrelPort = 56500;
constexpr std::int64_t kChunk = 10485760;
// The peer's clock and the expiry every signed request must carry.
constexpr std::int64_t kPeerClockMs = 1700000000000;
constexpr std::int64_t kExpiresMs = kPeerClockMs + 86400000;

// A slow chunk route: 256 KiB every 50 ms, two seconds for a chunk.
constexpr std::size_t kSlowBytes = 256 * 1024;
constexpr int kSlowTickMs = 50;

class SendrelUpload : public SendrelProgram {
protected:
    void SetUp() override {
        SendrelProgram::SetUp();
        if (const std::string held = lumo::test::WaitForFreeUdpPorts({kSendrelPort, 56789}, 10000); !held.empty()) {
            GTEST_SKIP() << held;
        }
        const std::string clock = peer.ClockAddress();
        const std::string host = clock.substr(7, clock.find('/', 7) - 7);
        Config(R"({"UPLOAD_CONFIG":{"UploadVideoAddress":")" + peer.UploadBase() + R"(","ApiBaseUrl":")" +
               peer.ApiBase() + R"(","ClockHost":")" + host + R"(","UploadSignKey":")" + kSignKey +
               R"(","UploadAppKey":")" + kAppKey + R"("}})");
        service = std::make_unique<Service>();
    }

    void TearDown() override {
        // Every request that reached the upload server was signed for the
        // peer's day.
        for (const UploadServerPeer::Call& call : peer.Calls()) {
            if (call.complete && call.path.starts_with("/up/")) {
                EXPECT_TRUE(call.tokenValid) << call.path;
                EXPECT_EQ(call.Field("expires"), std::to_string(kExpiresMs)) << call.path;
            }
        }
    }

    // A lesson of `bytes` of video, with no slides and no sound, piped into
    // the running program.
    std::string Lesson(std::int64_t bytes) {
        const fs::path folder = TestRoot() / "lessons" / "第一课";
        fs::create_directories(folder / "vad");
        std::ofstream(folder / "vad" / "vad.json").flush();
        video.resize(static_cast<std::size_t>(bytes));
        std::mt19937 noise(7);
        std::generate(video.begin(), video.end(), [&noise] { return static_cast<char>(noise()); });
        std::ofstream(folder / "video.mp4", std::ios::binary) << video;
        std::ofstream(folder / "info.json")
            << R"({"weikeName":"光的折射","userId":"u1","weikeId":"w1","isUploadVad":0})";
        PipeLesson(folder.string());
        return folder.string();
    }

    void Send(const std::string& req, const Poco::JSON::Object& data) { service->Send(kSendrelPort, req, ++_id, data); }
    void Control(const std::string& folder, int type) {
        Poco::JSON::Object data;
        data.set("weike", folder);
        data.set("controltype", type);
        Send("uploadControl", data);
    }
    void QuickPause(const std::string& folder, int type) {
        Poco::JSON::Object data;
        data.set("weike", folder);
        data.set("pausetype", type);
        Send("quickpause", data);
    }

    // The calls of chunk n, and those the peer read to their end.
    std::vector<UploadServerPeer::Call> Chunk(int n) const {
        return peer.CallsTo("/up/" + std::to_string(n) + "/upload");
    }
    std::size_t Stored(int n) const {
        const auto calls = Chunk(n);
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.complete; }));
    }
    // Waits until the peer has read `bytes` more of chunk n's body.
    bool ChunkUnderWay(std::int64_t bytes) {
        const std::int64_t before = peer.BytesReceived();
        return WaitUntil([&] { return peer.BytesReceived() > before + bytes; }, std::chrono::seconds(30));
    }

    // The lesson went up whole: each chunk read to its end once, the
    // pieces are the video, and "complete" carries the video's MD5.
    void ExpectWholeVideo(int chunks) {
        ASSERT_TRUE(WaitUntil([&] { return !peer.CallsTo("/up/complete").empty(); }, std::chrono::seconds(60)))
            << Log();
        std::string sent;
        for (int n = 0; n < chunks; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(Stored(n), 1u);
            for (const auto& call : Chunk(n)) {
                if (call.complete) {
                    EXPECT_EQ(call.Names(),
                              (std::vector<std::string>{"appKey", "expires", "contextId", "chunkNo", "token"}));
                    EXPECT_EQ(call.fileName, "video.mp4_part" + std::to_string(n) + ".mp4");
                    sent += call.file;
                }
            }
        }
        EXPECT_TRUE(sent == video) << sent.size() << " bytes sent of " << video.size();
        EXPECT_TRUE(Chunk(chunks).empty());
        int code = -1;
        const std::string md5 =
            lumo::test::CommandOutput({"/usr/bin/md5sum", (fs::path(lesson) / "video.mp4").string()}, &code);
        EXPECT_EQ(peer.CallsTo("/up/complete").at(0).Field("md5"), md5.substr(0, 32));
    }

    const fs::path db = TestRoot() / "data" / "lumo" / "upload.db";
    UploadServerPeer peer{kSignKey};
    std::unique_ptr<Service> service;
    std::string video;
    std::string lesson;  // the lesson folder

private:
    int _id = 0;
};

// Pause drops the chunk's connection at once and keeps the job paused;
// continue goes on after the last stored chunk and completes the video.
TEST_F(SendrelUpload, PauseAndContinue) {
    // Eight seconds for the chunk: the pause comes well before its end.
    peer.SetSlowBody("/up/1/upload", kSlowBytes / 4, kSlowTickMs);
    auto sendrel = Start();
    ASSERT_TRUE(service->NextOf("getuserid", 10000));
    Send("userlogin", UserId("u1"));
    ASSERT_TRUE(WaitForLog("收到用户登陆u1", 5000));
    lesson = Lesson(25 * 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return Stored(0) == 1; }, std::chrono::seconds(30))) << Log();
    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();

    Control(lesson, 0);
    // The transfer ends as the datagram is handled, long before the slow
    // route could have taken the chunk's end. (How soon belongs to no test:
    // the peer sees the end later, as it reads slowly what the kernel still
    // held.)
    ASSERT_TRUE(WaitForLog("fail to upload file:" + lesson + "/video.mp4_part1.mp4", 10000)) << Log();
    ASSERT_TRUE(WaitUntil([&] { return !Chunk(1).empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(Chunk(1)[0].complete);
    EXPECT_TRUE(WaitUntil([&] { return StoredJobRow(db, lesson).nTransState == 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(StoredJobRow(db, lesson).VideoUploadPro, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Chunk(1).size(), 1u) << "a paused lesson was taken again";

    peer.SetSlowBody("/up/1/upload", kSlowBytes, 0);
    Control(lesson, 1);
    ExpectWholeVideo(3);
    EXPECT_EQ(Chunk(0).size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return StoredJobRow(db, lesson).nTransState == -1; }, std::chrono::seconds(5)))
        << "the finished job stays";
    EXPECT_TRUE(WaitUntil([] { return HasRecord() == "0"; }, std::chrono::seconds(5))) << HasRecord();
}

// External storage: the chunk goes by PUT to the listed host with its
// headers; the storage's ETag, in lower case, is the MD5 that "updateFile"
// reports, and the lesson folder keeps the marker of this storage.
TEST_F(SendrelUpload, ExternalStorage) {
    peer.SetStorage(5, 1, {{"Content-Type", "video/mp4"}, {"x-oss-meta", "lumo"}});
    peer.SetEtag("\"A1B2\"");
    auto sendrel = Start();
    lesson = Lesson(5 * 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return !peer.CallsTo("/up/updateFile").empty(); }, std::chrono::seconds(30))) << Log();
    const auto puts = peer.CallsTo("/put/0");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].method, "PUT");
    EXPECT_EQ(puts[0].headers.at("Content-Type"), "video/mp4");
    EXPECT_EQ(puts[0].headers.at("x-oss-meta"), "lumo");
    EXPECT_TRUE(puts[0].file == video);
    EXPECT_EQ(peer.CallsTo("/up/updateFile")[0].Field("md5"), "a1b2");
    EXPECT_TRUE(fs::exists(fs::path(lesson) / "aly.txt"));
    EXPECT_TRUE(Chunk(0).empty());
    EXPECT_TRUE(peer.CallsTo("/up/complete").empty());
}

// Stop ends the lesson for good: state 2, left out of the user's list.
// Control of a lesson the store does not hold is answered "taskover".
TEST_F(SendrelUpload, StopAndUnknownLessons) {
    peer.SetSlowBody("/up/0/upload", kSlowBytes, kSlowTickMs);
    auto sendrel = Start();
    lesson = Lesson(15 * 1024 * 1024);
    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();
    Control(lesson, 2);
    ASSERT_TRUE(WaitUntil([&] { return !Chunk(0).empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(Chunk(0)[0].complete);
    EXPECT_TRUE(WaitUntil([&] { return StoredJobRow(db, lesson).nTransState == 2; }, std::chrono::seconds(5)));

    Send("userlogin", UserId("u1"));
    const auto preparing = service->NextOf("preparelist", 5000);
    ASSERT_TRUE(preparing);
    EXPECT_EQ(preparing->data->getValue<int>("nListStage"), -1);
    const auto listed = service->NextOf("preparelist", 5000);
    ASSERT_TRUE(listed) << "the stopped lesson is still listed";
    EXPECT_EQ(listed->data->getValue<int>("nListStage"), 0);

    const std::string unknown = (TestRoot() / "lessons" / "第九课").string();
    Control(unknown, 0);
    const auto over = service->NextOf("taskover", 5000);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->id, 1300);
    EXPECT_EQ(over->data->getValue<std::string>("weikepath"), unknown);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Chunk(0).size(), 1u);
    EXPECT_TRUE(Chunk(1).empty());
}

// A quick pause holds the chunk on its connection (twice paused, once
// resumed: still held); "removetask" drops the transfer, which is tried
// again after the retry delay.
TEST_F(SendrelUpload, QuickPauseAndRemovedTransfers) {
    peer.SetSlowBody("/up/0/upload", kSlowBytes, kSlowTickMs);
    peer.SetSlowBody("/up/1/upload", kSlowBytes, kSlowTickMs);
    auto sendrel = Start();
    lesson = Lesson(25 * 1024 * 1024);
    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();

    QuickPause(lesson, 0);
    QuickPause(lesson, 0);
    QuickPause(lesson, 1);
    // What the socket buffers held drains; then nothing more comes, and the
    // chunk neither ends nor is dropped.
    EXPECT_TRUE(peer.WaitQuiet(700, 20000)) << "a quick-paused transfer went on";
    EXPECT_TRUE(Chunk(0).empty()) << "the held transfer ended";
    QuickPause(lesson, 1);
    ASSERT_TRUE(WaitUntil([&] { return Stored(0) == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(Chunk(0).size(), 1u);

    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();
    Poco::JSON::Object remove;
    remove.set("taskpath", lesson);
    const auto removed = Clock::now();
    Send("removetask", remove);
    ASSERT_TRUE(WaitUntil([&] { return !Chunk(1).empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(Chunk(1)[0].complete);
    peer.SetSlowBody("/up/1/upload", kSlowBytes, 0);
    ExpectWholeVideo(3);
    ASSERT_EQ(Chunk(1).size(), 2u);
    EXPECT_GE(Seconds(Chunk(1)[1].ended - removed), 5.0) << "tried again without the delay";
}

// Killed in the middle of the video, the program goes on after a restart
// from the chunk after the last stored one: no chunk is sent whole twice.
TEST_F(SendrelUpload, KilledMidVideoResumesOnRestart) {
    peer.SetSlowBody("/up/1/upload", kSlowBytes, kSlowTickMs);
    auto sendrel = Start();
    lesson = Lesson(25 * 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return Stored(0) == 1; }, std::chrono::seconds(30))) << Log();
    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();
    sendrel->kill();
    sendrel->wait(5000);
    EXPECT_EQ(StoredJobRow(db, lesson).VideoUploadPro, 0);
    EXPECT_EQ(StoredJobRow(db, lesson).nTransState, 1);

    peer.SetSlowBody("/up/1/upload", kSlowBytes, 0);
    sendrel = Start();
    ExpectWholeVideo(3);
    EXPECT_EQ(Chunk(0).size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return StoredJobRow(db, lesson).nTransState == -1; }, std::chrono::seconds(5)));
}

// "Stored" said before the chunk's bytes arrived stores nothing, so the
// chunk goes again; the failure's body, with its token, reaches the log only
// masked. The lesson completes with every chunk
// answered after its last byte.
TEST_F(SendrelUpload, ChunksCountAsStoredOnlyWhenAnsweredAfterTheirBytes) {
    peer.AnswerBeforeBody("/up/1/upload", 2);
    auto sendrel = Start();
    lesson = Lesson(25 * 1024 * 1024);
    ExpectWholeVideo(3);
    EXPECT_EQ(Chunk(0).size(), 1u);
    ASSERT_EQ(Chunk(1).size(), 3u);
    EXPECT_FALSE(Chunk(1)[0].complete);
    EXPECT_FALSE(Chunk(1)[1].complete);
    const std::string log = Log();
    EXPECT_NE(log.find("bytes: not stored"), std::string::npos) << log;
    EXPECT_NE(log.find("server response body:"), std::string::npos) << log;
    EXPECT_EQ(log.find("peer-secret-token"), std::string::npos) << log;
}

// An answer far longer than any answer of the servers is cut and fails its
// request, said in the log; nothing is sent on its strength.
TEST_F(SendrelUpload, AnOverlongAnswerIsCut) {
    const std::string padding(2 * 1024 * 1024, 'x');
    peer.AnswerAlways("/up/prepare", 200, R"({"contextId":"ctx-long","storageType":4,"pad":")" + padding + R"("})");
    auto sendrel = Start();
    lesson = Lesson(15 * 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return peer.CallsTo("/up/prepare").size() >= 2; }, std::chrono::seconds(60))) << Log();
    EXPECT_NE(Log().find("cut: longer than 1048576 bytes"), std::string::npos) << Log();
    EXPECT_TRUE(Chunk(0).empty());
}

// A server that keeps failing is asked again ever later, not every few
// seconds.
TEST_F(SendrelUpload, FailedPassesBackOff) {
    peer.AnswerAlways("/up/prepare", 500, R"({"msg":"busy"})");
    auto sendrel = Start();
    lesson = Lesson(15 * 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return peer.CallsTo("/up/prepare").size() >= 4; }, std::chrono::seconds(90))) << Log();
    const auto calls = peer.CallsTo("/up/prepare");
    std::vector<double> gaps;
    for (std::size_t i = 1; i < 4; ++i) {
        gaps.push_back(Seconds(calls[i].ended - calls[i - 1].ended));
    }
    // Waits of 2, 4 and 8 seconds come on top of what a pass takes; the
    // next pass starts within a second of its wait's end.
    EXPECT_GE(gaps[0], 2.0);
    EXPECT_GE(gaps[1], gaps[0] + 0.5);
    EXPECT_GE(gaps[2], gaps[1] + 2.5);
}

// A login while a chunk is on its way: "preparelist" -1, the transfer is
// dropped, the user's list follows, and the upload goes on by itself.
TEST_F(SendrelUpload, LoginDuringAnUpload) {
    peer.SetSlowBody("/up/0/upload", kSlowBytes, kSlowTickMs);
    auto sendrel = Start();
    lesson = Lesson(15 * 1024 * 1024);
    ASSERT_TRUE(service->NextOf("inituploadlist", 10000));
    ASSERT_TRUE(ChunkUnderWay(1000000)) << Log();

    Send("userlogin", UserId("u1"));
    const auto preparing = service->NextOf("preparelist", 5000);
    ASSERT_TRUE(preparing);
    EXPECT_EQ(preparing->data->getValue<int>("nListStage"), -1);
    const auto list = service->NextOf("inituploadlist", 5000);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->id, 1102);
    EXPECT_EQ(list->data->getArray("taskinfo")->getObject(0)->getValue<std::string>("weikePath"), lesson);
    ASSERT_TRUE(WaitUntil([&] { return !Chunk(0).empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(Chunk(0)[0].complete);

    peer.SetSlowBody("/up/0/upload", kSlowBytes, 0);
    ExpectWholeVideo(2);
    EXPECT_EQ(Chunk(0).size(), 2u);
}

}  // namespace
