// The teacher's control of running uploads, against the servers' peer: a
// pause drops the chunk's connection at once, a quick pause holds it, and a
// lesson the store does not know is reported over.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/WaitUntil.h"
#include "upload/engine/tests/UploadFixture.h"

namespace {

using sendrel::test::UploadRequests;
using TaskControl = UploadRequests;

// The engine's tasks send each job's video and note how the pass ended.
class VideoProcedure : public UploadProcedure {
public:
    int RunPass(fileupload& engine, UploadTaskInfo& job) override {
        engine.BeginProgress(&job, 0, job.audiolength, job.videoTatalsize, job.textlength);
        UploadParams params;
        std::string etag;
        const int result = engine.UploadStream(&job, &params, &etag, true, true, true);
        std::lock_guard<std::mutex> lock(_mutex);
        _ended.push_back(Ended{job.path, result, job.nTransState, job.failchunks});
        return result == 0 ? kLessonUploaded : kChunksFailed;
    }
    struct Ended {
        std::string path;
        int result;
        int state;
        int failchunks;
    };
    std::vector<Ended> Passes() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _ended;
    }

private:
    std::mutex _mutex;
    std::vector<Ended> _ended;
};

class RunningTask : public UploadRequests {
protected:
    std::shared_ptr<UploadProcedure> Procedure() override { return procedure; }
    std::shared_ptr<VideoProcedure> procedure = std::make_shared<VideoProcedure>();
};

// The chunk route reads 256 KiB every 50 ms: a 10 MiB chunk takes 2 s.
constexpr std::size_t kSlowBytes = 256 * 1024;
constexpr int kSlowTickMs = 50;

TEST_F(TaskControl, ControlOfLessonsThatDoNotRun) {
    UploadTaskInfo job = Job(1000, "waiting");
    struct Case {
        const char* name;
        int type;
        std::string path;
        int state;  // of the stored job; -1: no notice expected
        std::string paused;
    };
    const Case cases[] = {
        {"pause of a waiting lesson", 0, job.path, 0, job.path},
        {"continue", 1, job.path, 1, ""},
        {"stop", 2, job.path, 2, ""},
        {"unknown lesson", 0, "/nowhere/第三课", -1, "/nowhere/第三课"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->ControlTask(c.type, c.path);
        EXPECT_EQ(Stored(job.path).nTransState, c.state < 0 ? 2 : c.state);
        EXPECT_EQ(engine->PausedPath(), c.paused);
        EXPECT_TRUE(engine->PauseGate().isSet());
        EXPECT_TRUE(engine->StopGate().isSet());
        if (c.state < 0) {
            const auto notice = receiver->NextOf("taskover", 30000);
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->id, 1300);
            EXPECT_EQ(notice->data->getValue<std::string>("weikepath"), "/nowhere/第三课");
        }
    }
    EXPECT_EQ(engine->LastControl(), 2);  // the unknown lesson changed nothing
    engine->ControlTask(-1, job.path);
    engine->ControlTask(0, "");
    EXPECT_EQ(Stored(job.path).nTransState, 2);
}

// A pause of the lesson whose chunk is on its way drops the connection at
// once; the job is paused, the chunk not stored, nothing tried again.
TEST_F(RunningTask, PauseDropsTheRunningChunk) {
    peer.SetSlowBody("/up/0/upload", kSlowBytes, kSlowTickMs);
    const UploadTaskInfo job = Job(15 * 1024 * 1024);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return peer.BytesReceived() > 1000000; }, std::chrono::seconds(10)));
    EXPECT_EQ(engine->CurrentPath(), job.path);
    engine->ControlTask(0, job.path);
    // Left running, the chunk would take minutes at the peer's pace.
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return !procedure->Passes().empty(); }, std::chrono::seconds(30)));
    const VideoProcedure::Ended ended = procedure->Passes()[0];
    EXPECT_NE(ended.result, 0);
    EXPECT_EQ(ended.state, 0);
    EXPECT_EQ(ended.failchunks, 1);
    // The peer reads what was on its way before it sees the end.
    ASSERT_TRUE(
        lumo::test::WaitUntil([&] { return peer.CallsTo("/up/0/upload").size() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(peer.CallsTo("/up/0/upload")[0].complete);
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return Stored(job.path).nTransState == 0; }, std::chrono::seconds(3)));
    EXPECT_EQ(Stored(job.path).VideoUploadPro, -1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(procedure->Passes().size(), 1u);  // a paused job is not taken again
    EXPECT_EQ(peer.CallsTo("/up/0/upload").size(), 1u);
}

// A quick pause holds the chunk where it stands, on its connection; two
// pauses need two resumes, and then the same transfer goes on to its end.
TEST_F(TaskControl, QuickPauseHoldsTheTransfer) {
    peer.SetSlowBody("/up/0/upload", kSlowBytes, kSlowTickMs);
    UploadTaskInfo job = Job(12 * 1024 * 1024);
    engine->BeginProgress(&job, 0, 0, job.videoTatalsize, 0);
    UploadParams params;
    std::string etag;
    auto upload =
        std::async(std::launch::async, [&] { return engine->UploadStream(&job, &params, &etag, true, true, true); });
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return peer.BytesReceived() > 1000000; }, std::chrono::seconds(10)));
    engine->QuickPause(job.path, 0);
    engine->QuickPause(job.path, 0);
    engine->QuickPause(job.path, 1);
    EXPECT_TRUE(engine->IsQuickPaused(job.path));
    EXPECT_FALSE(engine->IsQuickPaused(job.path + "x"));
    // What the socket buffers held drains; then nothing more comes, and the
    // chunk neither ends nor is dropped.
    EXPECT_TRUE(peer.WaitQuiet(700, 20000));
    EXPECT_TRUE(peer.CallsTo("/up/0/upload").empty());
    engine->QuickPause(job.path, 1);
    EXPECT_FALSE(engine->IsQuickPaused(job.path));
    EXPECT_EQ(upload.get(), 0);
    const auto calls = peer.CallsTo("/up/0/upload");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].complete);
    EXPECT_EQ(job.failchunks, 0);
}

}  // namespace
